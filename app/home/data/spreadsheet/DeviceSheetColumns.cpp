/*
 * Finds the device-name and port columns by checking every cell of the heading row; each match
 * overwrites any earlier one, so the last matching cell in the list wins.
 */
#include "home/data/spreadsheet/DeviceSheetColumns.h"

std::optional<DeviceSheetColumns> findDeviceSheetColumns(const SpreadsheetRow &headingRow)
{
    DeviceSheetColumns columns;
    for (const SpreadsheetCell &cell : headingRow.cells) {
        const QString heading = cell.text.trimmed().toLower();
        if (heading == deviceNameHeading.toLower())
            columns.deviceName = cell.column;
        else if (heading == portHeading.toLower())
            columns.port = cell.column;
    }
    // -1 means not found, so a row missing either heading gives nothing.
    if (columns.deviceName < 0 || columns.port < 0)
        return std::nullopt;
    return columns;
}
