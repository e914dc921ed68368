/*
 * Holds the program-wide observer. A file-local console observer serves until install sets
 * another, and current() answers whichever is set. The default methods format their lines through
 * the static changeLine and errorLine and write them to the console.
 */
#include "common/StateChangeObserver.h"

#include "common/Console.h"

namespace {
StateChangeObserver consoleObserver;
StateChangeObserver *installedObserver = nullptr;
} // namespace

void StateChangeObserver::onChange(const QString &holderType, const QString &currentState, const QString &nextState)
{
    Console::writeLine(changeLine(holderType, currentState, nextState));
}

void StateChangeObserver::onError(const QString &holderType, const QString &error)
{
    Console::writeLine(errorLine(holderType, error));
}

QString StateChangeObserver::changeLine(const QString &holderType, const QString &currentState,
                                        const QString &nextState)
{
    return QStringLiteral("onChange -- %1, Change { currentState: %2, nextState: %3 }")
        .arg(holderType, currentState, nextState);
}

QString StateChangeObserver::errorLine(const QString &holderType, const QString &error)
{
    return QStringLiteral("onError -- %1, %2").arg(holderType, error);
}

StateChangeObserver &StateChangeObserver::current()
{
    return installedObserver ? *installedObserver : consoleObserver;
}

void StateChangeObserver::install(StateChangeObserver *observer)
{
    // Only the pointer is stored, so the observer must stay alive until it is replaced or cleared
    // with nullptr.
    installedObserver = observer;
}
