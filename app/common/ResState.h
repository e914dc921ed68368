/*
 * Carries a repository result as a kind plus optional data or an optional error. Because the
 * constructor is private, only success and failed build one, so a success never holds an error and
 * a failure never holds data. Either side may still be empty, which is why the kind decides.
 * ResSuccess and ResFailed are free shorthands that name the value type explicitly, as in
 * ResFailed<int>(error).
 */
#pragma once

#include "common/AppError.h"

#include <optional>
#include <utility>

// What a repository operation returns instead of throwing. Callers decide by
// the kind (`isSuccess()` / `isFailed()`), never by which field is filled.
template <typename T> class ResState
{
public:
    enum class Kind { Success, Failed };

    static ResState success(std::optional<T> data = std::nullopt)
    {
        return ResState(Kind::Success, std::move(data), std::nullopt);
    }
    static ResState failed(std::optional<AppError> error = std::nullopt)
    {
        return ResState(Kind::Failed, std::nullopt, std::move(error));
    }

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::Success; }
    bool isFailed() const { return m_kind == Kind::Failed; }
    const std::optional<T> &data() const { return m_data; }
    const std::optional<AppError> &error() const { return m_error; }

private:
    ResState(Kind kind, std::optional<T> data, std::optional<AppError> error)
        : m_kind(kind)
        , m_data(std::move(data))
        , m_error(std::move(error))
    {}

    Kind m_kind;
    std::optional<T> m_data;
    std::optional<AppError> m_error;
};

template <typename T> ResState<T> ResSuccess(std::optional<T> data = std::nullopt)
{
    return ResState<T>::success(std::move(data));
}

template <typename T> ResState<T> ResFailed(std::optional<AppError> error = std::nullopt)
{
    return ResState<T>::failed(std::move(error));
}
