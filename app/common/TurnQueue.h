#pragma once

#include <coroutine>
#include <deque>
#include <memory>

// Gives coroutines of one thread their turn one at a time, in the order they
// asked. `co_await queue.next()` yields a Turn; the next waiter goes on once
// that Turn is dropped, also when the holder ends with an exception.
//
// Turns and waiters share the queue's state, so the queue may be destroyed
// while a turn is held or coroutines wait: the held turn then releases nothing,
// and every waiter goes on with a TextFailure instead of waiting for ever.
class TurnQueue
{
    struct State
    {
        bool busy = false;
        bool closed = false;
        std::deque<std::coroutine_handle<>> waiting;
    };

public:
    class Turn
    {
    public:
        Turn(Turn &&other) noexcept = default;
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        Turn &operator=(Turn &&) = delete;
        ~Turn();

    private:
        friend class TurnQueue;
        explicit Turn(std::shared_ptr<State> state);
        std::shared_ptr<State> m_state;
    };

    class Awaiter
    {
    public:
        explicit Awaiter(std::shared_ptr<State> state);
        bool await_ready();
        void await_suspend(std::coroutine_handle<> waiter);
        // Throws TextFailure when the queue was destroyed before the turn came.
        Turn await_resume();

    private:
        std::shared_ptr<State> m_state;
    };

    TurnQueue();
    ~TurnQueue();
    TurnQueue(const TurnQueue &) = delete;
    TurnQueue &operator=(const TurnQueue &) = delete;

    Awaiter next() { return Awaiter(m_state); }
    bool isBusy() const { return m_state->busy; }
    int waitingCount() const { return static_cast<int>(m_state->waiting.size()); }

private:
    static void release(State &state);
    // Resumes `waiter` from the event loop, never from inside the caller.
    static void resumeLater(std::coroutine_handle<> waiter);

    std::shared_ptr<State> m_state;
};
