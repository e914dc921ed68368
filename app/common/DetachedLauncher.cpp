/*
 * Implements the launcher with QProcess::startDetached, returning whether the start succeeded.
 */
#include "common/DetachedLauncher.h"

#include <QProcess>

bool ProcessDetachedLauncher::startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}
