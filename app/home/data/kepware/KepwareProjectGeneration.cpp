#include "home/data/kepware/KepwareProjectGeneration.h"

#include "home/data/kepware/KepwareFormatError.h"
#include "home/data/kepware/KepwareProjectEncoding.h"
#include "home/data/kepware/KepwareProjectParsing.h"
#include "home/data/kepware/KepwareProjectStructure.h"

#include <QHash>

#include <map>

using namespace KepwareProject;

namespace {

// Channel name -> (device name -> port), both in ascending order of character
// codes (QString compares UTF-16 code units).
using DeviceGroups = std::map<QString, std::map<QString, int>>;

DeviceGroups groupByChannel(const QList<KepwareDevice> &devices)
{
    DeviceGroups groups;
    for (const KepwareDevice &device : devices) {
        const qsizetype dot = device.deviceId.lastIndexOf(u'.');
        if (dot <= 0 || dot == device.deviceId.size() - 1)
            continue;
        // A later device with the same id replaces the earlier port.
        groups[device.deviceId.left(dot)][device.deviceId.mid(dot + 1)] = device.port;
    }
    return groups;
}

// The template devices by name; the first of several with one name counts.
QHash<QString, const Json *> templateDevicesByName(const Json &templateChannel)
{
    const auto devices = templateChannel.find(devicesKey);
    if (devices == templateChannel.end() || !devices->is_array())
        throw KepwareFormatError::templateDevicesNotAList();
    QHash<QString, const Json *> byName;
    for (const Json &device : *devices) {
        if (!device.is_object())
            continue;
        const QString name = _textOf(device, nameKey);
        if (!byName.contains(name))
            byName.insert(name, &device);
    }
    return byName;
}

// The carried-over set-time channel keeps its identifiers; no new one may
// repeat them.
void reserveIdentifiersOf(const Json &setTimeChannel, KepwareUniqueIds &ids)
{
    const auto reserve = [&ids](const Json &object, const char *key) {
        const auto id = object.find(key);
        if (id != object.end() && id->is_number_integer())
            ids.reserve(id->get<qint64>());
    };
    reserve(setTimeChannel, channelUniqueIdKey);
    const auto devices = setTimeChannel.find(devicesKey);
    if (devices == setTimeChannel.end() || !devices->is_array())
        return;
    for (const Json &device : *devices) {
        if (device.is_object())
            reserve(device, deviceUniqueIdKey);
    }
}

void moveSetTimeDevicesToTheirPort(Json &setTimeChannel)
{
    const auto devices = setTimeChannel.find(devicesKey);
    if (devices == setTimeChannel.end() || !devices->is_array())
        return;
    for (Json &device : *devices) {
        if (device.is_object())
            device[devicePortKey] = setTimePort;
    }
}

} // namespace

KepwareExportResult generateKepwareProject(const QString &templateText, const QList<KepwareDevice> &devices)
{
    KepwareUniqueIds ids;
    return generateKepwareProject(templateText, devices, ids);
}

KepwareExportResult generateKepwareProject(const QString &templateText, const QList<KepwareDevice> &devices,
                                           KepwareUniqueIds &ids)
{
    Json tree = parseKepwareProjectJson(templateText);
    Json &templateChannels = _channelsOf(tree);

    Json *setTimeChannel = nullptr;
    const Json *templateChannel = nullptr;
    for (Json &channel : templateChannels) {
        if (_isSetTimeChannel(channel)) {
            if (!setTimeChannel)
                setTimeChannel = &channel;
        } else if (_isMitsubishiChannel(channel) && !templateChannel) {
            templateChannel = &channel;
        }
    }
    if (!templateChannel)
        throw KepwareFormatError::noMitsubishiChannel();

    Json outputChannels = Json::array();
    if (setTimeChannel) {
        moveSetTimeDevicesToTheirPort(*setTimeChannel);
        reserveIdentifiersOf(*setTimeChannel, ids);
        outputChannels.push_back(*setTimeChannel);
    }

    const DeviceGroups groups = groupByChannel(devices);
    const QHash<QString, const Json *> templateDevices = templateDevicesByName(*templateChannel);

    // Every generated channel starts as the template channel without its
    // devices; "devices" keeps its place among the channel's members.
    Json channelSkeleton = *templateChannel;
    channelSkeleton[devicesKey] = Json::array();

    int deviceCount = 0;
    for (const auto &[channelName, ports] : groups) {
        Json channel = channelSkeleton;
        channel[nameKey] = channelName.toStdString();
        channel[channelUniqueIdKey] = ids._nextUniqueId();
        Json channelDevices = Json::array();
        for (const auto &[deviceName, port] : ports) {
            const Json *templateDevice = templateDevices.value(deviceName);
            if (!templateDevice)
                continue;
            Json device = *templateDevice;
            device[nameKey] = deviceName.toStdString();
            device[deviceUniqueIdKey] = ids._nextUniqueId();
            device[deviceIpKey] = generatedDeviceIp.toStdString();
            device[devicePortKey] = port;
            _ensureZoneTags(device);
            channelDevices.push_back(std::move(device));
            ++deviceCount;
        }
        channel[devicesKey] = std::move(channelDevices);
        outputChannels.push_back(std::move(channel));
    }

    templateChannels = std::move(outputChannels);

    KepwareExportResult result;
    result.json = encodeKepwareProjectJson(tree);
    result.channelCount = static_cast<int>(groups.size());
    result.deviceCount = deviceCount;
    result.includesSetTime = setTimeChannel != nullptr;
    return result;
}
