#include "home/data/kepware/KepwarePortSync.h"

#include "home/data/kepware/JsonTreeRelease.h"
#include "home/data/kepware/KepwareProjectEncoding.h"
#include "home/data/kepware/KepwareProjectStructure.h"

#include <QHash>

#include <optional>

using namespace KepwareProject;

namespace {

// The port as the file holds it, read as a whole number; nothing when its
// text is not one (a fraction, a word, a missing entry).
std::optional<qint64> currentPort(const Json &device)
{
    bool ok = false;
    const qint64 port = _textOf(device, devicePortKey).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(port) : std::nullopt;
}

} // namespace

KepwarePortSyncResult syncKepwareProjectPorts(nlohmann::ordered_json tree, const QList<KepwareDevice> &devices)
{
    QHash<QString, int> wantedPorts;
    wantedPorts.reserve(devices.size());
    for (const KepwareDevice &device : devices)
        wantedPorts.insert(device.deviceId, device.port); // a later duplicate replaces an earlier one

    KepwarePortSyncResult result;
    for (Json &channel : _channelsOf(tree)) {
        if (!_isMitsubishiChannel(channel))
            continue;
        const auto channelDevices = channel.find(devicesKey);
        if (channelDevices == channel.end() || !channelDevices->is_array())
            continue;
        const QString keyPrefix = _textOf(channel, nameKey) + u'.';
        for (Json &device : *channelDevices) {
            if (!device.is_object())
                continue;
            const auto wanted = wantedPorts.constFind(keyPrefix + _textOf(device, nameKey));
            if (wanted == wantedPorts.constEnd()) {
                ++result.unmatched;
            } else if (currentPort(device) == *wanted) {
                ++result.unchanged;
            } else {
                device[devicePortKey] = *wanted;
                ++result.updated;
            }
        }
    }
    result.json = encodeKepwareProjectJson(tree);
    releaseJsonTree(tree);
    return result;
}
