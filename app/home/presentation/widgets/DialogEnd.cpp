/*
 * Every finisher shares one state. It stores the first result it is given, ignores later calls
 * once one is set, and posts the waiting coroutine's resumption to the event loop instead of
 * resuming it inside the caller.
 */
#include "home/presentation/widgets/DialogEnd.h"

#include <QTimer>

#include <utility>

DialogEnd::DialogEnd()
    : m_state(std::make_shared<State>())
{}

std::function<void(int)> DialogEnd::finisher() const
{
    return [state = m_state](int result) {
        if (state->result)
            return;
        state->result = result;
        if (state->waiter)
            QTimer::singleShot(0, [waiter = std::exchange(state->waiter, {})] { waiter.resume(); });
    };
}
