#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// Why a repository operation failed. `code` is 0 for every failure except
// "authentication required" (401).
struct AppError
{
    int code = 0;
    std::optional<nlohmann::ordered_json> details; // a JSON list when present
    QString message;

    nlohmann::ordered_json toJson() const;
    QString toString() const;

    friend bool operator==(const AppError &, const AppError &) = default;
};

size_t qHash(const AppError &error, size_t seed = 0);
