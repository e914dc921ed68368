#pragma once

#include "common/AppException.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QTest>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// QCoro::waitFor must never see an exception (it then waits for ever), so
// every task a test waits for goes through these helpers: the exception is
// caught inside the coroutine and re-thrown after the wait.
namespace test_support {

template <typename T> struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;
};

template <> struct Outcome<void>
{
    std::exception_ptr error;
};

template <typename T> QCoro::Task<Outcome<T>> captureOutcome(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            T value = co_await std::move(task);
            outcome.value.emplace(std::move(value));
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

// Waits for `task` and yields its value, or re-throws its exception.
template <typename T> T runTask(QCoro::Task<T> task)
{
    auto outcome = QCoro::waitFor(captureOutcome(std::move(task)));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

namespace detail {

// The text of a caught failure, as failureText gives it.
inline QString textOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &caught) {
        return exceptionText(caught);
    } catch (...) {
        return QStringLiteral("<non-standard exception>");
    }
}

// Waits for `task` and leaves its failure text (or nothing) in `into`.
template <typename T>
QCoro::Task<> recordFailureText(QCoro::Task<T> task, std::shared_ptr<std::optional<std::optional<QString>>> into)
{
    QCoro::Task<Outcome<T>> capturing = captureOutcome(std::move(task));
    const Outcome<T> outcome = co_await std::move(capturing);
    into->emplace(outcome.error ? std::optional<QString>(textOf(outcome.error)) : std::nullopt);
}

} // namespace detail

// Waits for `task`, which is expected to fail, and yields the failure's text
// (AppException::text(), or what() for other exceptions). Yields nothing
// when the task completed normally.
template <typename T> std::optional<QString> failureText(QCoro::Task<T> task)
{
    auto outcome = QCoro::waitFor(captureOutcome(std::move(task)));
    if (!outcome.error)
        return std::nullopt;
    return detail::textOf(outcome.error);
}

// Like failureText, but gives the task at most `limitMs` while the event loop
// runs: a task that has not ended by then yields "still running after
// {limitMs} ms", so a hang fails the test instead of stopping it. The task is
// left to end on its own.
template <typename T> std::optional<QString> failureTextWithin(QCoro::Task<T> task, int limitMs)
{
    auto result = std::make_shared<std::optional<std::optional<QString>>>();
    QCoro::Task<> waiting = detail::recordFailureText(std::move(task), result);
    if (!QTest::qWaitFor([&result] { return result->has_value(); }, limitMs))
        return QStringLiteral("still running after %1 ms").arg(limitMs);
    return **result;
}

} // namespace test_support
