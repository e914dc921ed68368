#pragma once

#include <qcoro/qcorotask.h>

#include <QtGlobal>

#include <concepts>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// The program-wide pause of the home dashboard's periodic status queries.
// Long tool operations pause it; the dashboard follows it through listeners.
// Pauses nest: polling is paused while the count is above 0. Touched on the UI
// thread only.

using CliStatusPollingPauseListener = std::function<void()>;
// Identifies a registered listener, since functions cannot be compared.
using CliStatusPollingPauseListenerId = quint64;

int cliStatusPollingPauseCount();
// Adds 1 to the count and notifies.
void pauseCliStatusPolling();
// Subtracts 1 when the count is above 0, and notifies in every case.
void resumeCliStatusPolling();
// Listeners are called synchronously, in registration order, after every pause
// and resume; a listener added or removed while they run takes effect from the
// next notification.
CliStatusPollingPauseListenerId addCliStatusPollingPauseListener(CliStatusPollingPauseListener listener);
void removeCliStatusPollingPauseListener(CliStatusPollingPauseListenerId id);

template <typename T> struct IsQCoroTask : std::false_type
{};
template <typename T> struct IsQCoroTask<QCoro::Task<T>> : std::true_type
{};

// Runs `action()` (a callable yielding a QCoro::Task<T>) with the polling
// paused, resumes whether it succeeded or threw, and yields its result or
// re-throws its failure. The action is only called once the pause is in place.
template <typename Action>
requires std::invocable<Action &> && IsQCoroTask<std::invoke_result_t<Action &>>::value std::invoke_result_t<Action &>
runWithCliStatusPollingPaused(Action action)
{
    using Result = typename std::invoke_result_t<Action &>::value_type;
    pauseCliStatusPolling();
    if constexpr (std::is_void_v<Result>) {
        try {
            co_await action();
        } catch (...) {
            resumeCliStatusPolling();
            throw;
        }
        resumeCliStatusPolling();
    } else {
        std::optional<Result> result;
        try {
            Result value = co_await action();
            result.emplace(std::move(value));
        } catch (...) {
            resumeCliStatusPolling();
            throw;
        }
        resumeCliStatusPolling();
        co_return std::move(*result);
    }
}
