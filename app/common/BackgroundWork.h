#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

// Runs `work` on Qt's thread pool so that the caller's thread (the window's)
// keeps painting and answering, and resumes the caller on its own thread with
// what `work` returned, or by rethrowing what it threw.
//
// `work` is moved to the worker: let it own copies of everything it reads and
// hold nothing the caller's thread goes on changing.
template <typename Work> QCoro::Task<std::invoke_result_t<Work>> runInBackground(Work work)
{
    using Result = std::invoke_result_t<Work>;
    using Value = std::conditional_t<std::is_void_v<Result>, std::monostate, std::optional<Result>>;
    struct Outcome
    {
        Value value;
        std::exception_ptr failure;
    };
    // Shared, so that whichever side finishes last frees it.
    auto outcome = std::make_shared<Outcome>();
    auto done = std::make_shared<QPromise<void>>();
    QFuture<void> running = done->future();
    done->start();
    QThreadPool::globalInstance()->start([work = std::move(work), outcome, done]() mutable {
        try {
            if constexpr (std::is_void_v<Result>)
                work();
            else
                outcome->value.emplace(work());
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        done->finish();
    });
    co_await running;
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(*outcome->value);
}
