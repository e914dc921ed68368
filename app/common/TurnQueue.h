#pragma once

#include <coroutine>
#include <deque>

// Gives coroutines of one thread their turn one at a time, in the order they
// asked. `co_await queue.next()` yields a Turn; the next waiter goes on once
// that Turn is dropped, also when the holder ends with an exception.
class TurnQueue
{
public:
    class Turn
    {
    public:
        Turn(Turn &&other) noexcept;
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        Turn &operator=(Turn &&) = delete;
        ~Turn();

    private:
        friend class TurnQueue;
        explicit Turn(TurnQueue *queue);
        TurnQueue *m_queue;
    };

    class Awaiter
    {
    public:
        explicit Awaiter(TurnQueue &queue);
        bool await_ready();
        void await_suspend(std::coroutine_handle<> waiter);
        Turn await_resume();

    private:
        TurnQueue &m_queue;
    };

    TurnQueue() = default;
    TurnQueue(const TurnQueue &) = delete;
    TurnQueue &operator=(const TurnQueue &) = delete;

    Awaiter next() { return Awaiter(*this); }
    bool isBusy() const { return m_busy; }
    int waitingCount() const { return static_cast<int>(m_waiting.size()); }

private:
    void release();

    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiting;
};
