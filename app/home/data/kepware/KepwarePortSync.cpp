/*
 * Walks every Mitsubishi channel of a project tree, looks each device up by "{channel}.{device}"
 * among the wanted ports, and overwrites only the ports that differ, counting unmatched, unchanged
 * and updated devices. Then it encodes the tree to project text. Non-object devices and channels
 * without a device list are skipped uncounted.
 */
#include "home/data/kepware/KepwarePortSync.h"

#include "home/data/kepware/JsonTreeRelease.h"
#include "home/data/kepware/KepwarePortMatching.h"
#include "home/data/kepware/KepwareProjectEncoding.h"
#include "home/data/kepware/KepwareProjectStructure.h"

using namespace KepwareProject;

KepwarePortSyncResult syncKepwareProjectPorts(nlohmann::ordered_json tree, const QList<KepwareDevice> &devices)
{
    const QHash<QString, int> wantedPorts = kepwareWantedPorts(devices);

    KepwarePortSyncResult result;
    for (Json &channel : _channelsOf(tree)) {
        if (!_isMitsubishiChannel(channel))
            continue;
        const auto channelDevices = channel.find(devicesKey);
        if (channelDevices == channel.end() || !channelDevices->is_array())
            continue;
        // Channel "A" and device "B01" give the key "A.B01".
        const QString keyPrefix = _textOf(channel, nameKey) + u'.';
        for (Json &device : *channelDevices) {
            if (!device.is_object())
                continue;
            const auto wanted = wantedPorts.constFind(keyPrefix + _textOf(device, nameKey));
            if (wanted == wantedPorts.constEnd()) {
                ++result.unmatched;
            } else if (kepwarePortReading(_textOf(device, devicePortKey)) == *wanted) {
                ++result.unchanged;
            } else {
                // Stores the port as a JSON integer, whatever form the entry had before.
                device[devicePortKey] = *wanted;
                ++result.updated;
            }
        }
    }
    result.json = encodeKepwareProjectJson(tree);
    releaseJsonTree(tree);
    return result;
}
