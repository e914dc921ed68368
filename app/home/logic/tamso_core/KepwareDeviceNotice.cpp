/*
 * Maps a holder state to the operator's notice by trying each device-result alternative in turn
 * with get_if. The three successes give failure false, the three failures give true, and each
 * builds its own text from the carried device, identifier or message.
 */
#include "home/logic/tamso_core/KepwareDeviceNotice.h"

std::optional<KepwareDeviceNotice> kepwareDeviceNoticeOf(const TamsoCoreState &state)
{
    if (const auto *created = std::get_if<KepwareDeviceCreated>(&state))
        return KepwareDeviceNotice{false, QStringLiteral("Device %1 created successfully!").arg(created->value().deviceId)};
    if (const auto *createFailed = std::get_if<KepwareDeviceCreateFailed>(&state))
        return KepwareDeviceNotice{true, QStringLiteral("Failed to create device: ") + createFailed->message};
    if (const auto *updated = std::get_if<KepwareDevicePortUpdated>(&state)) {
        const KepwareDevice &device = updated->value();
        // Both placeholders are filled in order: device PLC1 on port 502 reads "Device PLC1 port
        // updated to 502".
        return KepwareDeviceNotice{false, QStringLiteral("Device %1 port updated to %2").arg(device.deviceId).arg(device.port)};
    }
    if (const auto *updateFailed = std::get_if<KepwareDevicePortUpdateFailed>(&state))
        return KepwareDeviceNotice{true, QStringLiteral("Failed to update port: ") + updateFailed->message};
    if (const auto *deleted = std::get_if<KepwareDeviceDeleted>(&state))
        return KepwareDeviceNotice{false, QStringLiteral("Device %1 deleted successfully!").arg(deleted->deviceId)};
    if (const auto *deleteFailed = std::get_if<KepwareDeviceDeleteFailed>(&state))
        return KepwareDeviceNotice{true, QStringLiteral("Failed to delete device: ") + deleteFailed->message};
    // ShowLoading, the sign-in states, the list states and KepwareSessionRefused all land here.
    // The constructor's stateChanged handler therefore logs nothing for them.
    return std::nullopt;
}
