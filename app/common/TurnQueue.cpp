#include "common/TurnQueue.h"

#include "common/AppException.h"

#include <QTimer>

#include <utility>

TurnQueue::Turn::Turn(std::shared_ptr<State> state)
    : m_state(std::move(state))
{}

TurnQueue::Turn::~Turn()
{
    if (m_state)
        release(*m_state);
}

TurnQueue::Awaiter::Awaiter(std::shared_ptr<State> state)
    : m_state(std::move(state))
{}

bool TurnQueue::Awaiter::await_ready()
{
    if (m_state->closed)
        return true;
    if (m_state->busy)
        return false;
    m_state->busy = true;
    return true;
}

void TurnQueue::Awaiter::await_suspend(std::coroutine_handle<> waiter)
{
    m_state->waiting.push_back(waiter);
}

TurnQueue::Turn TurnQueue::Awaiter::await_resume()
{
    if (m_state->closed)
        throw TextFailure(QStringLiteral("The queue was closed before this request had its turn"));
    return Turn(m_state);
}

TurnQueue::TurnQueue()
    : m_state(std::make_shared<State>())
{}

TurnQueue::~TurnQueue()
{
    m_state->closed = true;
    std::deque<std::coroutine_handle<>> waiting = std::exchange(m_state->waiting, {});
    for (const std::coroutine_handle<> waiter : waiting)
        resumeLater(waiter);
}

void TurnQueue::release(State &state)
{
    if (state.closed)
        return;
    if (state.waiting.empty()) {
        state.busy = false;
        return;
    }
    // The queue stays busy: the turn passes straight to the first waiter. It
    // goes on from the event loop, not from inside the releasing coroutine,
    // which may be unwinding an exception.
    const std::coroutine_handle<> next = state.waiting.front();
    state.waiting.pop_front();
    resumeLater(next);
}

void TurnQueue::resumeLater(std::coroutine_handle<> waiter)
{
    QTimer::singleShot(0, [waiter] { waiter.resume(); });
}
