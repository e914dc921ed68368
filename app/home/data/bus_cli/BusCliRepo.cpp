/*
 * Builds the tool's command line from a base folder and sends lines to the program's operation
 * log. It provides the shared pieces that the other BusCliRepo methods build on.
 */
#include "home/data/bus_cli/BusCliRepo.h"

#include "common/AppException.h"
#include "common/AppLog.h"
#include "home/data/bus_cli/StackConstants.h"

BusCliRepo::BusCliRepo(const AppBindings &bindings, PathStyle pathStyle)
    : m_bindings(bindings)
    , m_pathStyle(pathStyle)
{}

QString BusCliRepo::toolPath(const QString &basedCmd) const
{
    return joinPath(basedCmd, Stack::toolFileName, m_pathStyle);
}

CommandLine BusCliRepo::tool(const QString &basedCmd) const
{
    // Without a folder the path would name a tool at the root of the drive.
    if (basedCmd.trimmed().isEmpty())
        throw TextFailure(QStringLiteral("CLI base command not found"));
    return CommandLine(toolPath(basedCmd));
}

void BusCliRepo::log(const QString &line) const
{
    // With no log bound, the line is dropped. logAndFail still throws in that case.
    if (m_bindings.appLog)
        m_bindings.appLog->append(line);
}

void BusCliRepo::logAndFail(const QString &text) const
{
    // The logged copy gets a line end; the thrown text does not.
    log(text + QLatin1Char('\n'));
    throw TextFailure(text);
}
