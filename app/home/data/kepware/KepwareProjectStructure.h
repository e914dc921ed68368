#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// The parts of a Kepware project tree that the project functions read and
// write, under Kepware's own property names. Everything else in a project is
// carried through unchanged.
namespace KepwareProject {

using Json = nlohmann::ordered_json;

inline constexpr const char *projectKey = "project";
inline constexpr const char *channelsKey = "channels";
inline constexpr const char *devicesKey = "devices";
inline constexpr const char *tagsKey = "tags";
inline constexpr const char *nameKey = "common.ALLTYPES_NAME";
inline constexpr const char *descriptionKey = "common.ALLTYPES_DESCRIPTION";
inline constexpr const char *driverKey = "servermain.MULTIPLE_TYPES_DEVICE_DRIVER";
inline constexpr const char *channelUniqueIdKey = "servermain.CHANNEL_UNIQUE_ID";
inline constexpr const char *deviceUniqueIdKey = "servermain.DEVICE_UNIQUE_ID";
inline constexpr const char *deviceIpKey = "servermain.DEVICE_ETHERNET_COMMUNICATIONS_IP";
inline constexpr const char *devicePortKey = "servermain.DEVICE_ETHERNET_COMMUNICATIONS_PORT";

inline const QString setTimeChannelName = QStringLiteral("SETTIME");
// Every device of the set-time channel listens on this port.
constexpr int setTimePort = 30003;
inline const QString generatedDeviceIp = QStringLiteral("127.0.0.1");

// The "channels" list of the project. Throws KepwareFormatError "Kepware
// project has no channels" when it is not a list.
Json &_channelsOf(Json &tree);

// The text of `key` in `object`: a text as it is, a missing entry or null as
// "", any other value in its JSON form.
QString _textOf(const Json &object, const char *key);

// Set-time channel: named "SETTIME", or driven by a driver whose name
// contains "U-CON".
bool _isSetTimeChannel(const Json &channel);
// Mitsubishi channel: the driver name contains "Mitsubishi" (case matters) and
// it is not a set-time channel.
bool _isMitsubishiChannel(const Json &channel);
// The same, from the channel's name and driver (their _textOf texts).
bool _isMitsubishiChannel(const QString &name, const QString &driver);

// Appends the zone tags the device lacks (by name), in their fixed order.
// Existing tags are never changed; a "tags" entry that is not a list becomes
// an empty list first.
void _ensureZoneTags(Json &device);

} // namespace KepwareProject
