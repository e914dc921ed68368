/*
 * Builds the exit question's text from what RunningWork lists, and runs the exit check. The
 * operator is asked through ExitQuestions only when something runs, and after a yes the work gets
 * up to a limit to stop before the exit is allowed.
 */
#include "home/logic/shell/ExitQuestion.h"

#include <QStringList>

QString runningWorkText(const RunningWorkProgress &progress)
{
    // A total of 0 means no count, and it also keeps the percentage below from dividing by zero.
    const bool counted = progress.total > 0;
    switch (progress.kind) {
    case RunningWorkKind::Import:
        if (counted)
            return QStringLiteral("Spreadsheet import: %1 of %2 row(s) sent").arg(progress.done).arg(progress.total);
        return QStringLiteral("Spreadsheet import: preparing");
    case RunningWorkKind::Export:
        return QStringLiteral("Kepware project export");
    case RunningWorkKind::PortSync:
        return QStringLiteral("Kepware port sync");
    case RunningWorkKind::ToolDownload:
        if (counted)
            return QStringLiteral("Tool download: %1%").arg(progress.done * 100 / progress.total);
        return QStringLiteral("Tool download");
    case RunningWorkKind::Update:
        return QStringLiteral("Update of the tool, the core service and TamsoDozi");
    case RunningWorkKind::Uninstall:
        return QStringLiteral("Uninstall of the stack");
    }
    // Reached only for a value outside the listed kinds, giving an empty line text.
    return QString();
}

std::optional<QString> exitWhileWorkingText(const QList<RunningWorkProgress> &running)
{
    if (running.isEmpty())
        return std::nullopt;
    QStringList lines;
    for (const RunningWorkProgress &progress : running)
        lines.append(QStringLiteral("• ") + runningWorkText(progress));
    return QStringLiteral("Still running:\n%1\n\nExiting now stops it where it is. Exit anyway?")
        .arg(lines.join(QLatin1Char('\n')));
}

QCoro::Task<bool> confirmProgramExit(RunningWork *work, ExitQuestions *questions, std::chrono::milliseconds stopLimit)
{
    if (!work)
        co_return true;
    const std::optional<QString> text = exitWhileWorkingText(work->running());
    if (!text)
        co_return true;
    // When work runs but nobody can be asked, the program keeps running.
    if (!questions)
        co_return false;
    // The text is taken out of the optional before the question is awaited.
    const QString question = *text;
    QCoro::Task<bool> asking = questions->confirmExitWhileWorking(question);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed)
        co_return false;
    // The exit is allowed once the wait ends, whether or not every work managed to stop within the
    // limit.
    co_await work->stopForExit(stopLimit);
    co_return true;
}
