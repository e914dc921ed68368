#include "common/TurnQueue.h"

#include <QTimer>

#include <utility>

TurnQueue::Turn::Turn(TurnQueue *queue)
    : m_queue(queue)
{}

TurnQueue::Turn::Turn(Turn &&other) noexcept
    : m_queue(std::exchange(other.m_queue, nullptr))
{}

TurnQueue::Turn::~Turn()
{
    if (m_queue)
        m_queue->release();
}

TurnQueue::Awaiter::Awaiter(TurnQueue &queue)
    : m_queue(queue)
{}

bool TurnQueue::Awaiter::await_ready()
{
    if (m_queue.m_busy)
        return false;
    m_queue.m_busy = true;
    return true;
}

void TurnQueue::Awaiter::await_suspend(std::coroutine_handle<> waiter)
{
    m_queue.m_waiting.push_back(waiter);
}

TurnQueue::Turn TurnQueue::Awaiter::await_resume()
{
    return Turn(&m_queue);
}

void TurnQueue::release()
{
    if (m_waiting.empty()) {
        m_busy = false;
        return;
    }
    // The queue stays busy: the turn passes straight to the first waiter. It
    // goes on from the event loop, not from inside the releasing coroutine,
    // which may be unwinding an exception.
    const std::coroutine_handle<> next = m_waiting.front();
    m_waiting.pop_front();
    QTimer::singleShot(0, [next] { next.resume(); });
}
