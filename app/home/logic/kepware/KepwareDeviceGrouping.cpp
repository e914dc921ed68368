/*
 * Buckets devices into an ordered map keyed by the group their id's pattern yields. Each bucket is
 * then sorted by position and id, and the buckets are emitted in key order with the catch-all
 * group moved to the end.
 */
#include "home/logic/kepware/KepwareDeviceGrouping.h"

#include "home/data/kepware/KepwareDeviceIdPattern.h"

#include <QMap>

#include <algorithm>

namespace {

// Where devices without a device position go: after position 20.
constexpr int unplacedPosition = 999;

struct PlacedDevice
{
    int position;
    KepwareDevice device;
};

} // namespace

QList<KepwareDeviceGroup> groupKepwareDevices(const QList<KepwareDevice> &devices)
{
    // QMap orders its keys by QString's operator<, which compares character codes.
    QMap<QString, QList<PlacedDevice>> groups;
    for (const KepwareDevice &device : devices) {
        const std::optional<KepwareDeviceIdParts> parts = matchKepwareDeviceId(device.deviceId);
        const QString group = parts ? parts->group : otherKepwareDevicesGroup;
        // Ids without a usable position take 999, so they follow every placed device and are
        // ordered among themselves by id.
        const int position = parts && parts->hasDevicePosition() ? parts->position : unplacedPosition;
        groups[group].append(PlacedDevice{position, device});
    }

    QList<KepwareDeviceGroup> result;
    result.reserve(groups.size());
    const auto addGroup = [&result](const QString &name, QList<PlacedDevice> placed) {
        // stable_sort keeps input order for devices whose position and id are both equal.
        std::stable_sort(placed.begin(), placed.end(), [](const PlacedDevice &a, const PlacedDevice &b) {
            if (a.position != b.position)
                return a.position < b.position;
            return a.device.deviceId < b.device.deviceId;
        });
        KepwareDeviceGroup group{name, {}};
        group.devices.reserve(placed.size());
        for (PlacedDevice &entry : placed)
            group.devices.append(std::move(entry.device));
        result.append(std::move(group));
    };
    // The catch-all group is skipped here and added after the loop, so it comes last whatever the
    // place of its key in the map.
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        if (it.key() != otherKepwareDevicesGroup)
            addGroup(it.key(), std::move(it.value()));
    }
    if (const auto others = groups.find(otherKepwareDevicesGroup); others != groups.end())
        addGroup(others.key(), std::move(others.value()));
    return result;
}
