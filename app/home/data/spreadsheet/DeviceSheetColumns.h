#pragma once

#include "home/data/spreadsheet/SpreadsheetRow.h"

#include <QString>

#include <optional>

// The headings of a device spreadsheet, as the template writes them.
inline const QString deviceNameHeading = QStringLiteral("Device Name");
inline const QString portHeading = QStringLiteral("Port");

// Where the device ids and the ports are in a device spreadsheet.
struct DeviceSheetColumns
{
    qsizetype deviceName = -1;
    qsizetype port = -1;

    friend bool operator==(const DeviceSheetColumns &, const DeviceSheetColumns &) = default;
};

// The two columns of the heading row: headings match trimmed and in any
// letter case, in any column; of repeated headings the rightmost counts.
// Nothing when either heading is missing.
std::optional<DeviceSheetColumns> findDeviceSheetColumns(const SpreadsheetRow &headingRow);
