/*
 * Converts the local user record to and from JSON, to text and to a hash. The keys mix camel case
 * with snake case ("full_name", "device_infor"). Reading and writing use the same keys in the same
 * order, and birthday goes through JsonNumber.
 */
#include "common/records/UserModel.h"

#include "common/records/JsonFields.h"

#include <QStringList>

using namespace JsonFields;

UserModel UserModel::fromJson(const nlohmann::ordered_json &json)
{
    requireObject(json, "UserModel");
    UserModel user;
    user.userId = readText(json, "userId");
    user.fullName = readText(json, "full_name");
    user.birthday = readNumber(json, "birthday");
    user.role = readText(json, "role");
    user.avatar = readText(json, "avatar");
    user.organization = readText(json, "organization");
    user.accessToken = readText(json, "accessToken");
    user.deviceInfor = readText(json, "device_infor");
    return user;
}

nlohmann::ordered_json UserModel::toJson() const
{
    nlohmann::ordered_json json;
    json["userId"] = JsonFields::toJson(userId);
    json["full_name"] = JsonFields::toJson(fullName);
    json["birthday"] = birthday.toJson();
    json["role"] = JsonFields::toJson(role);
    json["avatar"] = JsonFields::toJson(avatar);
    json["organization"] = JsonFields::toJson(organization);
    json["accessToken"] = JsonFields::toJson(accessToken);
    json["device_infor"] = JsonFields::toJson(deviceInfor);
    return json;
}

QString UserModel::toString() const
{
    // accessToken is left out of the text. The seven remaining fields are joined with ", ", and
    // one more ", " is appended after the last.
    const QStringList fields{userId, fullName, birthday.toString(), role, avatar, organization, deviceInfor};
    return fields.join(QStringLiteral(", ")) + QStringLiteral(", ");
}

size_t qHash(const UserModel &user, size_t seed)
{
    // All eight fields are hashed, the token included, as defaulted equality compares them.
    return qHashMulti(seed, user.userId, user.fullName, user.birthday, user.role, user.avatar, user.organization,
                      user.accessToken, user.deviceInfor);
}
