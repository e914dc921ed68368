#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QtGlobal>

#include <concepts>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

using CliStatusPollingPauseListener = std::function<void()>;
// Identifies a registered listener, since functions cannot be compared.
using CliStatusPollingPauseListenerId = quint64;

// The pause of the home dashboard's periodic status queries. The program has
// one, built by its start-up and handed down in the bindings
// (`AppBindings::statusPollingPause`). Long tool operations pause it; the
// dashboard follows it through listeners. Pauses nest: polling is paused
// while the count is above 0. Touched on the UI thread only.
class CliStatusPollingPause
{
public:
    CliStatusPollingPause() = default;
    CliStatusPollingPause(const CliStatusPollingPause &) = delete;
    CliStatusPollingPause &operator=(const CliStatusPollingPause &) = delete;

    int count() const { return m_count; }
    // Adds 1 to the count and notifies.
    void pause();
    // Subtracts 1 when the count is above 0, and notifies in every case.
    void resume();
    // Listeners are called synchronously, in registration order, after every
    // pause and resume; a listener added or removed while they run takes
    // effect from the next notification.
    CliStatusPollingPauseListenerId addListener(CliStatusPollingPauseListener listener);
    void removeListener(CliStatusPollingPauseListenerId id);

private:
    struct RegisteredListener
    {
        CliStatusPollingPauseListenerId id = 0;
        CliStatusPollingPauseListener listener;
    };

    void notifyListeners() const;

    int m_count = 0;
    CliStatusPollingPauseListenerId m_lastListenerId = 0;
    QList<RegisteredListener> m_listeners;
};

template <typename T> struct IsQCoroTask : std::false_type
{};
template <typename T> struct IsQCoroTask<QCoro::Task<T>> : std::true_type
{};

// Runs `action()` (a callable yielding a QCoro::Task<T>) with `pause` paused,
// resumes whether it succeeded or threw, and yields its result or re-throws
// its failure. The action is only called once the pause is in place. `pause`
// must outlive the action (the program's lives as long as the program); null
// runs the action without a pause to follow.
template <typename Action>
requires std::invocable<Action &> && IsQCoroTask<std::invoke_result_t<Action &>>::value std::invoke_result_t<Action &>
runWithCliStatusPollingPaused(CliStatusPollingPause *pause, Action action)
{
    using Result = typename std::invoke_result_t<Action &>::value_type;
    const auto resume = [pause] {
        if (pause)
            pause->resume();
    };
    if (pause)
        pause->pause();
    if constexpr (std::is_void_v<Result>) {
        try {
            co_await action();
        } catch (...) {
            resume();
            throw;
        }
        resume();
    } else {
        std::optional<Result> result;
        try {
            Result value = co_await action();
            result.emplace(std::move(value));
        } catch (...) {
            resume();
            throw;
        }
        resume();
        co_return std::move(*result);
    }
}
