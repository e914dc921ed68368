/*
 * Writes a sign-in's tokens as JSON, with an absent refresh token as null, and gives a text form
 * that shows only which tokens exist.
 */
#include "common/models/LoginResponseModel.h"

#include "common/records/JsonFields.h"

nlohmann::ordered_json LoginResponseModel::toJson() const
{
    nlohmann::ordered_json json;
    json["accessToken"] = JsonFields::toJson(accessToken);
    json["refreshToken"] = JsonFields::toJson(refreshToken);
    return json;
}

QString LoginResponseModel::toString() const
{
    // The access token is always a field, even when its text is empty, so it always shows as
    // hidden; only the refresh token can show "null".
    const auto shown = [](bool present) { return present ? QStringLiteral("<hidden>") : QStringLiteral("null"); };
    return QStringLiteral("LoginResponseModel(accessToken: %1, refreshToken: %2)")
        .arg(shown(true), shown(refreshToken.has_value()));
}

size_t qHash(const LoginResponseModel &response, size_t seed)
{
    return qHashMulti(seed, response.accessToken, qHashOptional(response.refreshToken));
}
