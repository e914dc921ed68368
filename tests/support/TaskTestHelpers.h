#pragma once

#include "common/AppException.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <exception>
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

// Waits for `task`, which is expected to fail, and yields the failure's text
// (AppException::text(), or what() for other exceptions). Yields nothing
// when the task completed normally.
template <typename T> std::optional<QString> failureText(QCoro::Task<T> task)
{
    auto outcome = QCoro::waitFor(captureOutcome(std::move(task)));
    if (!outcome.error)
        return std::nullopt;
    try {
        std::rethrow_exception(outcome.error);
    } catch (const std::exception &error) {
        return exceptionText(error);
    } catch (...) {
        return QStringLiteral("<non-standard exception>");
    }
}

} // namespace test_support
