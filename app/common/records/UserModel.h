#pragma once

#include "common/records/JsonNumber.h"

#include <QString>

#include <nlohmann/json.hpp>

// The local user, stored under "user_infor". A non-empty `userId` means a
// signed-in local user.
struct UserModel
{
    QString userId;
    QString fullName;
    JsonNumber birthday; // milliseconds since 1970-01-01 UTC
    QString role;
    QString avatar;
    QString organization;
    QString accessToken;
    QString deviceInfor;

    // Throws JsonFormatError on a value of the wrong JSON type.
    static UserModel fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
    // Every field but the token, each followed by ", ".
    QString toString() const;

    friend bool operator==(const UserModel &, const UserModel &) = default;
};

size_t qHash(const UserModel &user, size_t seed = 0);
