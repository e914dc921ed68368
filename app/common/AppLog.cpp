#include "common/AppLog.h"

AppLog::AppLog(QObject *parent)
    : QObject(parent)
{}

void AppLog::append(const QString &line)
{
    m_logs.append(line);
    emit lineAppended(line);
}
