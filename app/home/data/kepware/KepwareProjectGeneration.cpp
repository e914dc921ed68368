#include "home/data/kepware/KepwareProjectGeneration.h"

#include "home/data/kepware/KepwareDeviceIdPattern.h"
#include "home/data/kepware/KepwareExportCheck.h"
#include "home/data/kepware/KepwareFormatError.h"
#include "home/data/kepware/KepwareProjectEncoding.h"
#include "home/data/kepware/KepwareProjectParsing.h"
#include "home/data/kepware/KepwareProjectStructure.h"
#include "home/data/kepware/KepwareProjectTextWriter.h"

#include <QHash>
#include <QSet>

#include <map>
#include <unordered_map>
#include <vector>

using namespace KepwareProject;

namespace {

// Channel name -> (device name -> port), both in ascending order of character
// codes (QString compares UTF-16 code units).
using DeviceGroups = std::map<QString, std::map<QString, int>>;

DeviceGroups groupByChannel(const QList<KepwareDevice> &devices)
{
    DeviceGroups groups;
    for (const KepwareDevice &device : devices) {
        // The import's rule: an id it would refuse is not written either.
        if (kepwareDeviceIdFault(device.deviceId))
            continue;
        const std::optional<KepwareChannelAndDevice> parts = splitKepwareDeviceId(device.deviceId);
        if (!parts)
            continue;
        // A later device with the same id replaces the earlier port.
        groups[parts->channel][parts->device] = device.port;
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

// A generated device: its template device with four settings of its own and
// the template device's tags with the zone tags ensured.
struct GeneratedDevice
{
    const Json *templateDevice;
    const Json *tags;
    Json name;
    Json uniqueId;
    Json port;
    qsizetype sizeHint;
};

struct GeneratedChannel
{
    Json name;
    Json uniqueId;
    std::vector<GeneratedDevice> devices;
};

// What a template device contributes to every device generated from it.
struct TemplateDeviceExtras
{
    Json tags; // the template device's tags with the zone tags ensured
    qsizetype sizeHint = 0;
};

// The channels and devices to write, with their identifiers drawn channel by
// channel, each channel's before its devices'. The output is written from
// this plan without copying the template devices, which on projects of
// thousands of devices would dominate the time.
struct GenerationPlan
{
    // Node-based, so the devices' pointers stay valid when the plan moves.
    std::unordered_map<const Json *, TemplateDeviceExtras> extras;
    std::vector<GeneratedChannel> channels;
};

GenerationPlan planChannels(const DeviceGroups &groups, const QHash<QString, const Json *> &templateDevices,
                            KepwareUniqueIds &ids)
{
    GenerationPlan plan;
    plan.channels.reserve(groups.size());
    for (const auto &[channelName, ports] : groups) {
        GeneratedChannel channel{channelName.toStdString(), ids._nextUniqueId(), {}};
        channel.devices.reserve(ports.size());
        for (const auto &[deviceName, port] : ports) {
            const Json *templateDevice = templateDevices.value(deviceName);
            if (!templateDevice)
                continue;
            auto [extra, isNew] = plan.extras.try_emplace(templateDevice);
            if (isNew) {
                Json tagsHolder = Json::object();
                const auto tags = templateDevice->find(tagsKey);
                if (tags != templateDevice->end())
                    tagsHolder[tagsKey] = *tags;
                _ensureZoneTags(tagsHolder);
                extra->second.tags = std::move(tagsHolder[tagsKey]);
                extra->second.sizeHint = encodeKepwareProjectJson(*templateDevice).size() +
                                         encodeKepwareProjectJson(extra->second.tags).size();
            }
            channel.devices.push_back(GeneratedDevice{templateDevice, &extra->second.tags, deviceName.toStdString(),
                                                      ids._nextUniqueId(), port, extra->second.sizeHint});
        }
        // A group whose devices were all left out makes no empty channel.
        if (!channel.devices.empty())
            plan.channels.push_back(std::move(channel));
    }
    return plan;
}

// Room for the generated channels, indentation included.
qsizetype sizeHintOf(const std::vector<GeneratedChannel> &channels)
{
    qsizetype hint = 0;
    for (const GeneratedChannel &channel : channels) {
        for (const GeneratedDevice &device : channel.devices)
            hint += device.sizeHint * 3 / 2;
    }
    return hint;
}

void writeDevice(KepwareProjectTextWriter &writer, const GeneratedDevice &device, int depth)
{
    static const Json ip = generatedDeviceIp.toStdString();
    writer.writeObjectWithOverrides(
        *device.templateDevice, {nameKey, deviceUniqueIdKey, deviceIpKey, devicePortKey, tagsKey},
        [&](int key, int level) {
            switch (key) {
            case 0:
                return writer.write(device.name, level);
            case 1:
                return writer.write(device.uniqueId, level);
            case 2:
                return writer.write(ip, level);
            case 3:
                return writer.write(device.port, level);
            default:
                return writer.write(*device.tags, level);
            }
        },
        depth);
}

// The template channel with the channel's name, identifier and devices.
void writeChannel(KepwareProjectTextWriter &writer, const Json &templateChannel, const GeneratedChannel &channel,
                  int depth)
{
    writer.writeObjectWithOverrides(
        templateChannel, {nameKey, channelUniqueIdKey, devicesKey},
        [&](int key, int level) {
            switch (key) {
            case 0:
                return writer.write(channel.name, level);
            case 1:
                return writer.write(channel.uniqueId, level);
            default:
                return writer.writeList(
                    static_cast<qsizetype>(channel.devices.size()),
                    [&](qsizetype index, int deviceLevel) { writeDevice(writer, channel.devices[index], deviceLevel); },
                    level);
            }
        },
        depth);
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
    if (setTimeChannel) {
        moveSetTimeDevicesToTheirPort(*setTimeChannel);
        reserveIdentifiersOf(*setTimeChannel, ids);
    }

    const DeviceGroups groups = groupByChannel(devices);
    const QHash<QString, const Json *> templateDevices = templateDevicesByName(*templateChannel);
    const KepwareExportCheck check(QSet<QString>(templateDevices.keyBegin(), templateDevices.keyEnd()));
    const GenerationPlan plan = planChannels(groups, templateDevices, ids);
    const std::vector<GeneratedChannel> &channels = plan.channels;

    KepwareProjectTextWriter writer(static_cast<qsizetype>(templateText.size() * 1.2) + sizeHintOf(channels));
    const auto writeChannels = [&](int, int depth) {
        const qsizetype setTimeCount = setTimeChannel ? 1 : 0;
        writer.writeList(
            setTimeCount + static_cast<qsizetype>(channels.size()),
            [&](qsizetype index, int level) {
                if (index < setTimeCount)
                    writer.write(*setTimeChannel, level);
                else
                    writeChannel(writer, *templateChannel, channels[index - setTimeCount], level);
            },
            depth);
    };
    const Json &project = tree.at(projectKey);
    writer.writeObjectWithOverrides(
        tree, {projectKey},
        [&](int, int depth) { writer.writeObjectWithOverrides(project, {channelsKey}, writeChannels, depth); }, 0);

    KepwareExportResult result;
    result.json = writer.take();
    result.channelCount = static_cast<int>(channels.size());
    for (const GeneratedChannel &channel : channels)
        result.deviceCount += static_cast<int>(channel.devices.size());
    result.includesSetTime = setTimeChannel != nullptr;
    for (const KepwareDevice &device : devices) {
        if (const std::optional<QString> problem = check.problemWith(device.deviceId))
            result.leftOut.append(KepwareDeviceLeftOut{device.deviceId, *problem});
    }
    return result;
}
