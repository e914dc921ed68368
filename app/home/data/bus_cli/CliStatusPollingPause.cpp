#include "home/data/bus_cli/CliStatusPollingPause.h"

#include <QList>

namespace {

struct RegisteredListener
{
    CliStatusPollingPauseListenerId id = 0;
    CliStatusPollingPauseListener listener;
};

int pauseCount = 0;
CliStatusPollingPauseListenerId lastListenerId = 0;
QList<RegisteredListener> listeners;

void notifyListeners()
{
    // A copy, so listeners may add or remove listeners while being called.
    const QList<RegisteredListener> current = listeners;
    for (const RegisteredListener &registered : current)
        registered.listener();
}

} // namespace

int cliStatusPollingPauseCount()
{
    return pauseCount;
}

void pauseCliStatusPolling()
{
    ++pauseCount;
    notifyListeners();
}

void resumeCliStatusPolling()
{
    if (pauseCount > 0)
        --pauseCount;
    notifyListeners();
}

CliStatusPollingPauseListenerId addCliStatusPollingPauseListener(CliStatusPollingPauseListener listener)
{
    const CliStatusPollingPauseListenerId id = ++lastListenerId;
    listeners.append({id, std::move(listener)});
    return id;
}

void removeCliStatusPollingPauseListener(CliStatusPollingPauseListenerId id)
{
    listeners.removeIf([id](const RegisteredListener &registered) { return registered.id == id; });
}
