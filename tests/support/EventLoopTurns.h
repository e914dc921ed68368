#pragma once

#include <QTimer>

#include <atomic>

namespace test_support {

// Counts the turns of the creating thread's event loop: a 1 ms timer whose
// ticks come only while that thread is free to answer. Comparing the count at
// two moments of a long piece of work tells whether the thread (the window's,
// in the program) kept turning meanwhile or was held by the work. The count
// may be read from any thread.
class EventLoopTurns
{
public:
    EventLoopTurns()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_count; });
        m_timer.start(1);
    }
    EventLoopTurns(const EventLoopTurns &) = delete;
    EventLoopTurns &operator=(const EventLoopTurns &) = delete;

    int count() const { return m_count; }

private:
    QTimer m_timer;
    std::atomic<int> m_count = 0;
};

} // namespace test_support
