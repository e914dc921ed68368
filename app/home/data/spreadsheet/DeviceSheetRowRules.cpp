#include "home/data/spreadsheet/DeviceSheetRowRules.h"

#include "home/data/kepware/KepwareDeviceIdPattern.h"

std::optional<DeviceSheetEntry> readDeviceSheetRow(const SpreadsheetRow &row, const DeviceSheetColumns &columns)
{
    const QString deviceId = trimmedCellText(row, columns.deviceName);
    if (deviceId.isEmpty())
        return std::nullopt;
    const std::optional<qint64> port = wholeNumberOf(trimmedCellText(row, columns.port));
    if (!port || *port < lowestDevicePort || *port > highestDevicePort)
        return std::nullopt;
    const std::optional<KepwareDeviceIdParts> parts = matchKepwareDeviceId(deviceId);
    if (!parts || !parts->hasDevicePosition())
        return std::nullopt;
    return DeviceSheetEntry{deviceId, static_cast<int>(*port), parts->position};
}

std::optional<qint64> wholeNumberOf(const QString &text)
{
    const QStringView digits = text.startsWith(u'+') || text.startsWith(u'-') ? QStringView(text).mid(1) : text;
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}
