/*
 * Decides whether a device id can go into a generated project. forTemplate parses the template and
 * keeps the device names of its first Mitsubishi channel. problemWith then applies the import's id
 * rule and looks up the part after the last "." among those names, giving the operator's reason
 * when either check fails.
 */
#include "home/data/kepware/KepwareExportCheck.h"

#include "home/data/kepware/KepwareDeviceIdPattern.h"
#include "home/data/kepware/KepwareFormatError.h"
#include "home/data/kepware/KepwareProjectParsing.h"
#include "home/data/kepware/KepwareProjectStructure.h"

using namespace KepwareProject;

std::optional<KepwareChannelAndDevice> splitKepwareDeviceId(const QString &deviceId)
{
    // dot is -1 without a ".", so "dot <= 0" refuses both a missing dot and a leading one; a
    // trailing dot would leave the device empty. "T000.07" splits into "T000" and "07".
    const qsizetype dot = deviceId.lastIndexOf(u'.');
    if (dot <= 0 || dot == deviceId.size() - 1)
        return std::nullopt;
    return KepwareChannelAndDevice{deviceId.left(dot), deviceId.mid(dot + 1)};
}

KepwareExportCheck::KepwareExportCheck(QSet<QString> templateDeviceNames)
    : m_templateDeviceNames(std::move(templateDeviceNames))
{}

KepwareExportCheck KepwareExportCheck::forTemplate(const QString &templateText)
{
    Json tree = parseKepwareProjectJson(templateText);
    // Only the first Mitsubishi channel counts: the loop returns as soon as it has read one, and
    // later channels are never looked at.
    for (const Json &channel : _channelsOf(tree)) {
        if (!_isMitsubishiChannel(channel))
            continue;
        const auto devices = channel.find(devicesKey);
        if (devices == channel.end() || !devices->is_array())
            throw KepwareFormatError::templateDevicesNotAList();
        QSet<QString> names;
        for (const Json &device : *devices) {
            // Entries that are not objects are skipped rather than refused, so they add no name.
            if (device.is_object())
                names.insert(_textOf(device, nameKey));
        }
        return KepwareExportCheck(std::move(names));
    }
    throw KepwareFormatError::noMitsubishiChannel();
}

std::optional<QString> KepwareExportCheck::problemWith(const QString &deviceId) const
{
    // The import's rule: what the import would refuse is not exported either.
    if (const std::optional<KepwareDeviceIdFault> fault = kepwareDeviceIdFault(deviceId)) {
        // right(2) is the position as the operator wrote it, e.g. "21", while the limits are
        // padded to two digits, giving "position 21 is outside 01 to 20".
        if (*fault == KepwareDeviceIdFault::PositionOutside)
            return QStringLiteral("position %1 is outside %2 to %3")
                .arg(deviceId.right(2))
                .arg(firstKepwareDevicePosition, 2, 10, QLatin1Char('0'))
                .arg(lastKepwareDevicePosition, 2, 10, QLatin1Char('0'));
        return QStringLiteral("id not in the form GROUP.NN");
    }
    // An id that passed the rule holds exactly one ".", since the group cannot contain one, so the
    // split always succeeds here and the device name is the two digits.
    const std::optional<KepwareChannelAndDevice> parts = splitKepwareDeviceId(deviceId);
    if (parts && m_templateDeviceNames.contains(parts->device))
        return std::nullopt;
    return QStringLiteral("the template has no device %1").arg(parts ? parts->device : deviceId);
}
