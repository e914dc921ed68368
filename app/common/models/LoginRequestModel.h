#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// Credentials of a core-service sign-in. Only ever written, never read back.
struct LoginRequestModel
{
    QString phoneNumber;
    QString password;

    nlohmann::ordered_json toJson() const;
    // Shows the phone number only.
    QString toString() const;

    friend bool operator==(const LoginRequestModel &, const LoginRequestModel &) = default;
};

size_t qHash(const LoginRequestModel &request, size_t seed = 0);
