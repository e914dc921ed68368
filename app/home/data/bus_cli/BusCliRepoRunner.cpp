// BusCliRepo: running one command line, its log summary, and the `sc query`
// checks of the bus Windows services.
#include "home/data/bus_cli/BusCliRepo.h"

#include "common/AppException.h"
#include "common/Console.h"
#include "common/UrlUserInfoMask.h"
#include "home/data/bus_cli/ProcessRunner.h"
#include "home/data/bus_cli/StackConstants.h"

#include <QStringList>

namespace {

// Longest summary kept: longer ones are cut to 217 characters plus "...", 220 in all.
constexpr qsizetype summaryLimit = 220;

// Description, standard error and standard output of a failed run, trimmed,
// empty ones left out, joined by single spaces.
QString runFailureText(const ProcessRunFailure &failure)
{
    // The description is always the first part, and the runner's outputs are added only when the
    // failure carries a result. Removing QString() also drops empty parts, since Qt treats null
    // and empty strings as equal.
    QStringList parts{failure.description().trimmed()};
    if (failure.result()) {
        parts << failure.result()->standardError.trimmed() << failure.result()->standardOutput.trimmed();
    }
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString BusCliRepo::_cliCommandLogSummary(const QString &command)
{
    QString summary;
    // The summary is what follows the tool file name, with leading spaces removed, so
    // "<dir>\<tool> modify --name x" logs as "modify --name x". Without the tool name it is the
    // text after the last slash or backslash: "C:/a/b run" gives "b run".
    const qsizetype toolAt = command.indexOf(Stack::toolFileName, 0, Qt::CaseInsensitive);
    if (toolAt >= 0) {
        summary = command.mid(toolAt + Stack::toolFileName.size());
        qsizetype start = 0;
        while (start < summary.size() && summary.at(start).isSpace())
            ++start;
        summary.remove(0, start);
    } else {
        QString unified = command;
        unified.replace(QLatin1Char('/'), QLatin1Char('\\'));
        summary = unified.mid(unified.lastIndexOf(QLatin1Char('\\')) + 1);
    }
    if (summary.size() > summaryLimit)
        summary = summary.left(summaryLimit - 3) + QStringLiteral("...");
    return summary;
}

ProcessRunner &BusCliRepo::runner() const
{
    // Throws when no process runner is bound; the callers below call it inside their try blocks.
    if (!m_bindings.processRunner)
        throw TextFailure(QStringLiteral("No command runner"));
    return *m_bindings.processRunner;
}

QCoro::Task<> BusCliRepo::excuteCLICmd(CommandLine command) const
{
    // The coroutine works on its own copy of the repository, so its frame holds the bindings
    // across each suspension.
    const BusCliRepo self = *this;
    const QString summary = _cliCommandLogSummary(command.text());
    QString failure;
    try {
        self.log(QStringLiteral("\n"));
        self.log(QStringLiteral("Excute cmd: %1\n").arg(summary));
        ProcessRunner &runner = self.runner();
        const ProcessResult result = co_await runner.run(command);
        Console::write(result.standardOutput);
        // Any standard error output counts as failure, even if the process ran. Standard output is
        // logged only when standard error is empty.
        if (!result.standardError.isEmpty()) {
            self.log(result.standardError + QLatin1Char('\n'));
            // The tool may echo an address it was given.
            throw TextFailure(maskUrlUserInfo(
                QStringLiteral("Excuted %1 got error: %2").arg(command.text(), result.standardError)));
        }
        self.log(result.standardOutput);
        self.log(QStringLiteral("Done\n"));
        Console::writeLine(QStringLiteral("------------------------Done---------------------"));
        co_return;
    } catch (const ProcessRunFailure &error) {
        failure = runFailureText(error);
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    // The log keeps the short summary, while the thrown text names the full command with URL user
    // info masked.
    self.log(QStringLiteral("Excuted %1 catch error: %2\n\n").arg(summary, failure));
    throw TextFailure(maskUrlUserInfo(QStringLiteral("Excuted %1 catch error: %2").arg(command.text(), failure)));
}

QCoro::Task<bool> BusCliRepo::checkWindowsServiceExists(QString name) const
{
    const BusCliRepo self = *this;
    self.log(QStringLiteral("Checking if Windows service '%1' exists...\n").arg(name));
    QString failure;
    try {
        const CommandLine query = scCommand(QStringLiteral("query"), name);
        ProcessRunner &runner = self.runner();
        const ProcessResult result = co_await runner.run(query);
        // The text is lowered to match without regard to case. The service counts as present only
        // if the output names a service_name and holds neither not-found phrase.
        const QString output = result.standardOutput.toLower();
        const bool exists = output.contains(QStringLiteral("service_name")) &&
                            !output.contains(QStringLiteral("does not exist")) &&
                            !output.contains(QStringLiteral("service not found"));
        self.log(QStringLiteral("Service '%1' exists: %2\n").arg(name, boolText(exists)));
        co_return exists;
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    self.log(QStringLiteral("Error checking service '%1': %2\n").arg(name, failure));
    co_return false;
}

QCoro::Task<bool> BusCliRepo::isWindowsServiceRunning() const
{
    const BusCliRepo self = *this;
    QString failure;
    try {
        const CommandLine query = scCommand(QStringLiteral("query"), Stack::busServiceName);
        ProcessRunner &runner = self.runner();
        const ProcessResult result = co_await runner.run(query);
        // Running means both STATE and RUNNING appear anywhere in the upper-cased output. Errors
        // are logged and read as not running.
        const QString output = result.standardOutput.toUpper();
        co_return output.contains(QStringLiteral("STATE")) && output.contains(QStringLiteral("RUNNING"));
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    self.log(QStringLiteral("Error checking running state for '%1': %2\n").arg(Stack::busServiceName, failure));
    co_return false;
}

CommandLine BusCliRepo::scCommand(const QString &verb, const QString &service)
{
    // The name is one argument; the quotes show in the logged text only.
    return CommandLine(QStringLiteral("sc")).arg(verb).quotedArg(service);
}
