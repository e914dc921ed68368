#include "common/EventLoopTurns.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace {

// Short enough that a frame is never missed by much.
constexpr qint64 turnEveryMs = 8;

} // namespace

EventLoopTurns::EventLoopTurns()
{
    m_sinceTurn.start();
}

QCoro::Task<> EventLoopTurns::giveTurnIfDue()
{
    if (m_sinceTurn.elapsed() < turnEveryMs)
        co_return;
    const std::chrono::milliseconds noDelay(0);
    co_await QCoro::sleepFor(noDelay);
    m_sinceTurn.restart();
}
