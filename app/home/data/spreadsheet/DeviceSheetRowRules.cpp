/*
 * Turns one sheet row into a device entry, or into a rejection with a reason an operator can read.
 * The rules are checked in order: a name is present, a port is present, the port is a whole
 * number, the port is in range, and the id matches the device id pattern. The first rule that
 * fails supplies the reason. readDeviceSheetRow keeps only the entry, and wholeNumberOf checks
 * every character before converting.
 */
#include "home/data/spreadsheet/DeviceSheetRowRules.h"

#include "home/data/kepware/KepwareDeviceIdPattern.h"

namespace {

QString twoDigits(int number)
{
    // Pads to two digits, so 1 gives "01" and 20 gives "20".
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

QString faultText(KepwareDeviceIdFault fault, const QString &deviceId)
{
    switch (fault) {
    case KepwareDeviceIdFault::NotGroupDotDigits:
        return QStringLiteral("Device name is not a group of 1 to 8 characters, a dot and two digits");
    case KepwareDeviceIdFault::PositionOutside:
        // The pattern matched: the id ends in the position's two digits.
        return QStringLiteral("Position %1 is outside %2 to %3")
            .arg(deviceId.right(2), twoDigits(firstKepwareDevicePosition), twoDigits(lastKepwareDevicePosition));
    }
    // Reached only for a fault value outside the listed cases; it gives an empty reason.
    return {};
}

} // namespace

DeviceSheetRowReading readDeviceSheetRowWithReason(const SpreadsheetRow &row, const DeviceSheetColumns &columns)
{
    const QString deviceId = trimmedCellText(row, columns.deviceName);
    // Every rejection carries the trimmed id, even when that id is empty.
    const auto rejected = [&deviceId](QString reason) { return DeviceSheetRowRejection{deviceId, std::move(reason)}; };
    if (deviceId.isEmpty())
        return rejected(QStringLiteral("No device name"));
    const QString portText = trimmedCellText(row, columns.port);
    if (portText.isEmpty())
        return rejected(QStringLiteral("No port"));
    const std::optional<qint64> port = wholeNumberOf(portText);
    if (!port)
        return rejected(QStringLiteral("Port \"%1\" is not a whole number").arg(portText));
    if (!isDevicePort(*port))
        return rejected(
            QStringLiteral("Port %1 is outside %2 to %3").arg(*port).arg(lowestDevicePort).arg(highestDevicePort));
    // The id is checked after the port, so a row where both are wrong reports the port.
    if (const std::optional<KepwareDeviceIdFault> fault = kepwareDeviceIdFault(deviceId))
        return rejected(faultText(*fault, deviceId));
    // The dereference relies on the fault check above having found no fault.
    const KepwareDeviceIdParts parts = *matchKepwareDeviceId(deviceId);
    // The cast cannot overflow because isDevicePort has already bounded the port to 1 to 65535.
    return DeviceSheetEntry{deviceId, static_cast<int>(*port), parts.position};
}

std::optional<DeviceSheetEntry> readDeviceSheetRow(const SpreadsheetRow &row, const DeviceSheetColumns &columns)
{
    DeviceSheetRowReading reading = readDeviceSheetRowWithReason(row, columns);
    if (auto *entry = std::get_if<DeviceSheetEntry>(&reading))
        return std::move(*entry);
    return std::nullopt;
}

std::optional<qint64> wholeNumberOf(const QString &text)
{
    // The sign is skipped only for the digit check; toLongLong reads the full text, so "-5" gives
    // -5, which the port range check then rejects.
    const QStringView digits = text.startsWith(u'+') || text.startsWith(u'-') ? QStringView(text).mid(1) : text;
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // ok is false when the digits overflow qint64, so twenty nines give nothing.
    const qint64 number = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}
