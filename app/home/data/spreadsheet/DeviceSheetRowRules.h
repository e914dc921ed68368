#pragma once

#include "home/data/spreadsheet/DeviceSheetColumns.h"
#include "home/data/spreadsheet/SpreadsheetRow.h"

#include <QString>

#include <optional>
#include <variant>

// A device row that passes the row rules.
struct DeviceSheetEntry
{
    QString deviceId; // trimmed
    int port = 0;     // 1 to 65535
    int position = 0; // from the id's two digits, 1 to 20

    friend bool operator==(const DeviceSheetEntry &, const DeviceSheetEntry &) = default;
};

constexpr int lowestDevicePort = 1;
constexpr int highestDevicePort = 65535;
// Whether `number` is a port a device may have: 1 to 65535.
constexpr bool isDevicePort(qint64 number)
{
    return number >= lowestDevicePort && number <= highestDevicePort;
}

// Why the row rules pass a row over, for the operator, e.g.
// "Port \"40000 kW\" is not a whole number".
struct DeviceSheetRowRejection
{
    QString deviceId; // trimmed, possibly empty
    QString reason;

    friend bool operator==(const DeviceSheetRowRejection &, const DeviceSheetRowRejection &) = default;
};

using DeviceSheetRowReading = std::variant<DeviceSheetEntry, DeviceSheetRowRejection>;

// The device of a row, or why the row is to be ignored: an empty id, a port
// that is not a whole number from 1 to 65535, or an id that does not match
// the device id pattern with a position from 1 to 20.
DeviceSheetRowReading readDeviceSheetRowWithReason(const SpreadsheetRow &row, const DeviceSheetColumns &columns);

// The same, without the reason.
std::optional<DeviceSheetEntry> readDeviceSheetRow(const SpreadsheetRow &row, const DeviceSheetColumns &columns);

// `text` as a whole number in decimal digits with an optional sign; nothing
// for anything else (a fraction, a unit after the number, an empty text).
std::optional<qint64> wholeNumberOf(const QString &text);
