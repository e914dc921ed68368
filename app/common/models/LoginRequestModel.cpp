/*
 * Writes sign-in credentials as JSON with both fields, and gives them a text form and a hash.
 */
#include "common/models/LoginRequestModel.h"

#include "common/records/JsonFields.h"

nlohmann::ordered_json LoginRequestModel::toJson() const
{
    nlohmann::ordered_json json;
    json["phoneNumber"] = JsonFields::toJson(phoneNumber);
    json["password"] = JsonFields::toJson(password);
    return json;
}

QString LoginRequestModel::toString() const
{
    // The password is left out so that the text form never carries it.
    return QStringLiteral("LoginRequestModel(phoneNumber: %1)").arg(phoneNumber);
}

size_t qHash(const LoginRequestModel &request, size_t seed)
{
    return qHashMulti(seed, request.phoneNumber, request.password);
}
