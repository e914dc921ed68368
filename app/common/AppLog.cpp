/*
 * Appends masked lines with their arrival times, trims both parallel lists to the capacity, and
 * mirrors each line to an attached file.
 */
#include "common/AppLog.h"

#include "common/OperationLogFile.h"
#include "common/UrlUserInfoMask.h"

AppLog::AppLog(QObject *parent)
    : QObject(parent)
{}

AppLog::~AppLog() = default;

void AppLog::append(const QString &given)
{
    // Whoever wrote the line, a URL's password never reaches the panel or the file.
    const QString line = maskUrlUserInfo(given);
    const QDateTime now = QDateTime::currentDateTime();
    m_logs.append(line);
    m_arrivals.append(now);
    // Trimming comes before the file write, so the file still receives every line.
    dropBeyondCapacity();
    if (m_file)
        m_file->append(now, line);
    emit lineAppended(line);
}

void AppLog::setCapacity(int lines)
{
    m_capacity = qMax(1, lines);
    dropBeyondCapacity();
}

void AppLog::attachFile(std::unique_ptr<OperationLogFile> file)
{
    m_file = std::move(file);
}

void AppLog::dropBeyondCapacity()
{
    // Example: capacity 10000 with 10002 lines gives excess 2, and the two oldest leave both
    // lists, keeping them aligned.
    const qsizetype excess = m_logs.size() - m_capacity;
    if (excess <= 0)
        return;
    m_logs.remove(0, excess);
    m_arrivals.remove(0, excess);
}
