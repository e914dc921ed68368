/*
 * Keeps a nesting pause count and, after every pause or resume, calls each registered listener in
 * order; listeners read count() themselves. Ids come from a counter that only increases, so a
 * removal never matches a later listener.
 */
#include "home/data/bus_cli/CliStatusPollingPause.h"

void CliStatusPollingPause::pause()
{
    ++m_count;
    notifyListeners();
}

void CliStatusPollingPause::resume()
{
    // An extra resume keeps the count at 0 instead of going negative.
    if (m_count > 0)
        --m_count;
    notifyListeners();
}

CliStatusPollingPauseListenerId CliStatusPollingPause::addListener(CliStatusPollingPauseListener listener)
{
    const CliStatusPollingPauseListenerId id = ++m_lastListenerId;
    m_listeners.append({id, std::move(listener)});
    return id;
}

void CliStatusPollingPause::removeListener(CliStatusPollingPauseListenerId id)
{
    m_listeners.removeIf([id](const RegisteredListener &registered) { return registered.id == id; });
}

void CliStatusPollingPause::notifyListeners() const
{
    // A copy, so listeners may add or remove listeners while being called.
    const QList<RegisteredListener> current = m_listeners;
    for (const RegisteredListener &registered : current)
        registered.listener();
}
