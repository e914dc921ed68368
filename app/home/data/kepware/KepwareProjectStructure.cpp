/*
 * Finds and tests the parts of a Kepware project tree: the channel list under "project", scalar
 * entries read as text, the set-time and Mitsubishi channel tests, and adding the two fixed zone
 * tags to a device. The readers return empty text for missing or null entries instead of failing.
 * Only _channelsOf throws, when the tree has no project object or no channel list.
 */
#include "home/data/kepware/KepwareProjectStructure.h"

#include "home/data/kepware/KepwareFormatError.h"

#include <array>

namespace KepwareProject {

namespace {

struct ZoneTag
{
    const char *name;
    const char *description;
    const char *address;
};

// The two zone registers every exported device must expose.
constexpr std::array<ZoneTag, 2> zoneTags{{
    {"1_56_ZONE_01", "Zone 01", "D0254"},
    {"1_57_ZONE_02", "Zone 02", "D0255"},
}};

Json zoneTagObject(const ZoneTag &tag)
{
    Json object = Json::object();
    object[nameKey] = tag.name;
    object[descriptionKey] = tag.description;
    object["servermain.TAG_ADDRESS"] = tag.address;
    object["servermain.TAG_DATA_TYPE"] = 5;
    object["servermain.TAG_READ_WRITE_ACCESS"] = 0;
    object["servermain.TAG_SCAN_RATE_MILLISECONDS"] = 1000;
    object["servermain.TAG_SCALING_TYPE"] = 0;
    return object;
}

} // namespace

Json &_channelsOf(Json &tree)
{
    const auto project = tree.find(projectKey);
    if (project == tree.end() || !project->is_object())
        throw KepwareFormatError::notAProject();
    const auto channels = project->find(channelsKey);
    if (channels == project->end() || !channels->is_array())
        throw KepwareFormatError::noChannels();
    return *channels;
}

QString _textOf(const Json &object, const char *key)
{
    if (!object.is_object())
        return {};
    const auto value = object.find(key);
    if (value == object.end() || value->is_null())
        return {};
    if (value->is_string())
        return QString::fromStdString(value->get_ref<const std::string &>());
    // Numbers, booleans and containers come back as compact JSON text, so a port of 502 reads as
    // "502". The replace handler turns bytes that are not valid UTF-8 into U+FFFD instead of
    // throwing.
    return QString::fromStdString(value->dump(-1, ' ', false, Json::error_handler_t::replace));
}

namespace {

bool isSetTimeChannel(const QString &name, const QString &driver)
{
    // The name must equal SETTIME exactly, while the driver only has to contain U-CON. Both
    // comparisons are case-sensitive.
    return name == setTimeChannelName || driver.contains(u"U-CON");
}

} // namespace

bool _isSetTimeChannel(const Json &channel)
{
    return isSetTimeChannel(_textOf(channel, nameKey), _textOf(channel, driverKey));
}

bool _isMitsubishiChannel(const Json &channel)
{
    return _isMitsubishiChannel(_textOf(channel, nameKey), _textOf(channel, driverKey));
}

bool _isMitsubishiChannel(const QString &name, const QString &driver)
{
    // A channel named SETTIME is never counted as Mitsubishi, whatever its driver.
    return driver.contains(u"Mitsubishi") && !isSetTimeChannel(name, driver);
}

void _ensureZoneTags(Json &device)
{
    // operator[] inserts a null "tags" entry when the device has none, and the next check replaces
    // that null with an empty list.
    Json &tags = device[tagsKey];
    if (!tags.is_array())
        tags = Json::array();
    QStringList present;
    // Only object tags count. A device whose tags already name 1_56_ZONE_01 gets just the
    // 1_57_ZONE_02 tag appended.
    for (const Json &tag : tags) {
        if (tag.is_object())
            present.append(_textOf(tag, nameKey));
    }
    for (const ZoneTag &tag : zoneTags) {
        if (!present.contains(QString::fromLatin1(tag.name)))
            tags.push_back(zoneTagObject(tag));
    }
}

} // namespace KepwareProject
