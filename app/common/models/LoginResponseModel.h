#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The tokens of a successful core-service sign-in.
struct LoginResponseModel
{
    QString accessToken;
    std::optional<QString> refreshToken;

    nlohmann::ordered_json toJson() const;
    // Says which tokens are present, never their values.
    QString toString() const;

    friend bool operator==(const LoginResponseModel &, const LoginResponseModel &) = default;
};

size_t qHash(const LoginResponseModel &response, size_t seed = 0);
