/*
 * Runs, probes and ends the core service simulator, a node script, as a detached process on Unix.
 * startCoreServiceProcess launches node with the script and sends its output into a log file. It
 * then polls that log for the listening line, while isCoreServiceProcessRunning checks that the
 * pid still belongs to the script. On timeout or early exit it stops the process and reads the
 * reason out of the same log. configuredCoreServicePort reads the port from public.toml and falls
 * back to 12345; on other platforms the process is never enabled, never reported running, and
 * stopping does nothing.
 */
#include "tamso_cli/CoreServiceProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <toml++/toml.h>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace testbed {

namespace {

constexpr int kDefaultCorePort = 12345;
constexpr int kStartTimeoutMs = 15000;
constexpr int kStopTimeoutMs = 5000;
constexpr int kPollMs = 50;
// Debian's JavaScript modules, where the simulator finds its GraphQL library.
constexpr const char *kDebianNodeModules = "/usr/share/nodejs";

QString scriptPath()
{
    // A non-empty TAMSO_SIM_CORE_SERVICE_SCRIPT replaces the script path compiled in as
    // TAMSO_CORE_SERVICE_SCRIPT; an empty value counts as unset.
    const QString overridden = qEnvironmentVariable("TAMSO_SIM_CORE_SERVICE_SCRIPT");
    return overridden.isEmpty() ? QStringLiteral(TAMSO_CORE_SERVICE_SCRIPT) : overridden;
}

// Why the simulator ended: its error line (node prints the stack around it),
// or the end of its output.
QString failureOf(const QString &logPath)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return QStringLiteral("no output");
    const QString text = QString::fromUtf8(log.readAll()).trimmed();
    // The first line starting with "Error" wins; without one, the last 400 characters of the
    // trimmed log are returned instead.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Error")))
            return line.trimmed();
    }
    return text.isEmpty() ? QStringLiteral("no output") : text.right(400);
}

bool listens(const QString &logPath)
{
    QFile log(logPath);
    // The log holds both output streams, so the text printed on either counts as listening; a
    // missing or unreadable log counts as not yet listening.
    return log.open(QIODevice::ReadOnly) && log.readAll().contains("listening on 127.0.0.1:");
}

} // namespace

bool coreServiceProcessEnabled()
{
#ifdef Q_OS_UNIX
    // Only the exact value "1" enables the process; other values such as "true" leave it off.
    return qEnvironmentVariable("TAMSO_SIM_CORE_SERVICE") == QLatin1String("1");
#else
    return false;
#endif
}

int configuredCoreServicePort(const QString &publicTomlPath)
{
    if (!QFileInfo::exists(publicTomlPath))
        return kDefaultCorePort;
    try {
        const toml::table root = toml::parse_file(publicTomlPath.toStdString());
        // A missing key, a value that is not an integer, or one outside 1..65535 falls through to
        // the default, as does a file that fails to parse; e.g. port = 0 gives 12345.
        const std::optional<int64_t> port = root["tamso_core"]["port"].value<int64_t>();
        if (port && *port > 0 && *port <= 65535)
            return static_cast<int>(*port);
    } catch (const toml::parse_error &) {
    }
    return kDefaultCorePort;
}

bool isCoreServiceProcessRunning(qint64 pid)
{
#ifdef Q_OS_UNIX
    // Signal 0 only probes: kill fails when no such process exists or it cannot be signalled, and
    // either case counts as not running.
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
#ifdef Q_OS_LINUX
    // A pid the system has since given to another program does not count, nor
    // does an ended process that is not yet reaped (its command line is empty).
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!commandLine.open(QIODevice::ReadOnly))
        return false;
    // The cmdline file separates arguments with NUL bytes; a substring search for the script's
    // file name still finds it among node's arguments.
    return commandLine.readAll().contains(QFileInfo(scriptPath()).fileName().toUtf8());
#else
    return true;
#endif
#else
    Q_UNUSED(pid);
    return false;
#endif
}

CoreServiceStart startCoreServiceProcess(int port, const QString &logPath)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        return {std::nullopt, QStringLiteral("node is not on PATH")};
    // Removing the old log keeps a listening line from an earlier run from being taken as this
    // run's.
    QFile::remove(logPath);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString modules = environment.value(QStringLiteral("NODE_PATH"));
    // Debian's module folder is appended after any NODE_PATH already set, joined with a colon, so
    // the caller's folders are searched first.
    environment.insert(QStringLiteral("NODE_PATH"), modules.isEmpty()
                                                        ? QString::fromLatin1(kDebianNodeModules)
                                                        : modules + QLatin1Char(':') + kDebianNodeModules);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram(node);
    process.setArguments({scriptPath(), QStringLiteral("--port"), QString::number(port)});
    process.setStandardInputFile(QProcess::nullDevice());
    // Standard output truncates the log and standard error appends to it, so both streams end up
    // in the one file that listens and failureOf read.
    process.setStandardOutputFile(logPath);
    process.setStandardErrorFile(logPath, QIODevice::Append);
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        return {std::nullopt, QStringLiteral("node did not start: ") + process.errorString()};

    const QDeadlineTimer deadline(kStartTimeoutMs);
    // Polls every 50 ms for up to 15 seconds; if the process exits early, the loop breaks at once
    // instead of waiting out the deadline.
    while (!deadline.hasExpired()) {
        if (listens(logPath))
            return {pid, {}};
        if (!isCoreServiceProcessRunning(pid))
            break;
        QThread::msleep(kPollMs);
    }
    // Reached on timeout or early exit; stopping a process that is already gone does nothing, and
    // the log then explains the failure.
    stopCoreServiceProcess(pid);
    return {std::nullopt, failureOf(logPath)};
}

void stopCoreServiceProcess(qint64 pid)
{
#ifdef Q_OS_UNIX
    if (!isCoreServiceProcessRunning(pid))
        return;
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    // SIGTERM gets five seconds; after that SIGKILL is sent and the function returns without
    // waiting for the process to vanish.
    const QDeadlineTimer deadline(kStopTimeoutMs);
    while (isCoreServiceProcessRunning(pid)) {
        if (deadline.hasExpired()) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            break;
        }
        QThread::msleep(kPollMs);
    }
#else
    Q_UNUSED(pid);
#endif
}

} // namespace testbed
