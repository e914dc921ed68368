#include "home/data/bus_cli/ProcessRunner.h"

#include "common/Console.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QObject>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace {

// Resumes the awaiting coroutine when the process has finished or could not
// be started. Plain signals, so a missing program fails at once instead of
// after a start timeout.
class ProcessEnd
{
public:
    // A process still running at `deadline` is killed (and counts as timed out).
    ProcessEnd(QProcess *process, QDeadlineTimer deadline)
        : m_process(process)
        , m_deadline(deadline)
        , m_state(std::make_shared<State>())
    {}

    bool timedOut() const { return m_state->timedOut; }

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> waiter)
    {
        const std::shared_ptr<State> state = m_state;
        const auto end = [state] {
            if (state->ended)
                return;
            state->ended = true;
            if (state->waiter)
                std::exchange(state->waiter, {}).resume();
        };
        QObject::connect(m_process, &QProcess::finished, m_process, end);
        QObject::connect(m_process, &QProcess::errorOccurred, m_process, [end](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                end();
        });
        m_process->start();
        // A start that fails inside start() has already ended: do not suspend.
        if (state->ended)
            return false;
        if (!m_deadline.isForever()) {
            QProcess *process = m_process;
            const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(m_deadline.remainingTimeAsDuration());
            QTimer::singleShot(remaining, process, [process, state] {
                state->timedOut = true;
                process->kill();
            });
        }
        state->waiter = waiter;
        return true;
    }

    void await_resume() const noexcept {}

private:
    struct State
    {
        bool ended = false;
        bool timedOut = false;
        std::coroutine_handle<> waiter;
    };

    QProcess *m_process;
    QDeadlineTimer m_deadline;
    std::shared_ptr<State> m_state;
};

// The process may still be inside its own signal emission when the run goes
// on, so it is deleted from the event loop.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

QString decode(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::System);
    return decoder(bytes);
}

void echoOutput(const QString &label, const QString &text)
{
    if (text.isEmpty())
        return;
    Console::writeLine(label);
    Console::write(text.endsWith(QLatin1Char('\n')) ? text : text + QLatin1Char('\n'));
}

} // namespace

ProcessRunFailure::ProcessRunFailure(QString description, std::optional<ProcessResult> result)
    : m_description(std::move(description))
    , m_result(std::move(result))
{}

QString ProcessRunFailure::text() const
{
    return QStringLiteral("ShellException(%1)").arg(m_description);
}

QCoro::Task<ProcessResult> ProcessRunner::run(CommandLine command, std::optional<std::chrono::milliseconds> limit)
{
    // Waiting behind other runs counts against the limit too.
    const QDeadlineTimer deadline = limit ? QDeadlineTimer(*limit) : QDeadlineTimer(QDeadlineTimer::Forever);
    const TurnQueue::Turn turn = co_await m_queue.next();

    const QString described = command.describedText();
    const QString directory = QDir::toNativeSeparators(QDir::currentPath());
    const auto timedOut = [&] {
        const QString reason = QStringLiteral("no answer within %1 ms").arg(limit->count());
        Console::writeLine(reason);
        return ProcessRunFailure(
            QStringLiteral("%1, error: %2, workingDirectory: %3").arg(described, reason, directory), std::nullopt);
    };
    if (deadline.hasExpired())
        throw timedOut();
    Console::writeLine(QStringLiteral("$ ") + described);

    const std::unique_ptr<QProcess, DeleteLater> process(new QProcess);
    process->setProgram(command.program());
    process->setArguments(command.arguments());
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // Nothing is ever typed into a command: a tool that asks must not hang the queue.
    process->setStandardInputFile(QProcess::nullDevice());
    ProcessEnd end(process.get(), deadline);
    co_await end;
    if (end.timedOut())
        throw timedOut();

    if (process->error() == QProcess::FailedToStart) {
        const QString error = process->errorString();
        Console::writeLine(QStringLiteral("could not start: ") + error);
        throw ProcessRunFailure(QStringLiteral("%1, error: %2, workingDirectory: %3").arg(described, error, directory),
                                std::nullopt);
    }

    ProcessResult result;
    result.exitCode = process->exitCode();
    result.standardOutput = decode(process->readAllStandardOutput());
    result.standardError = decode(process->readAllStandardError());
    echoOutput(QStringLiteral("stdout:"), result.standardOutput);
    echoOutput(QStringLiteral("stderr:"), result.standardError);
    Console::writeLine(QStringLiteral("exit code %1").arg(result.exitCode));

    if (process->exitStatus() == QProcess::CrashExit) {
        // A crash is never a success, whatever exit code the system reports.
        throw ProcessRunFailure(
            QStringLiteral("%1, error: %2, workingDirectory: %3").arg(described, process->errorString(), directory),
            result);
    }
    if (result.exitCode != 0) {
        throw ProcessRunFailure(QStringLiteral("%1, exitCode %2, workingDirectory: %3")
                                    .arg(described, QString::number(result.exitCode), directory),
                                result);
    }
    co_return result;
}
