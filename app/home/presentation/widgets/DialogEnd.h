#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

// The end of one dialog, as something a coroutine can wait for. The dialog's
// signals call `finisher()`; the first call counts. The waiter is resumed
// from the event loop, never from inside the dialog (which may be in its
// destructor), and nothing here depends on the dialog's life: a dialog that
// goes away meanwhile ends the wait by reporting it, rather than leaving its
// waiter suspended for ever.
class DialogEnd
{
public:
    DialogEnd();

    // Ends the wait with its argument; may outlive this object and the waiter.
    std::function<void(int)> finisher() const;

    bool await_ready() const noexcept { return m_state->result.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_state->waiter = waiter; }
    int await_resume() const noexcept { return *m_state->result; }

private:
    struct State
    {
        std::optional<int> result;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> m_state;
};
