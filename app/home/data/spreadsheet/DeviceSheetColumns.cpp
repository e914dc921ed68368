#include "home/data/spreadsheet/DeviceSheetColumns.h"

std::optional<DeviceSheetColumns> findDeviceSheetColumns(const SpreadsheetRow &headingRow)
{
    DeviceSheetColumns columns;
    for (qsizetype column = 0; column < headingRow.size(); ++column) {
        const QString heading = trimmedCellText(headingRow, column).toLower();
        if (heading == deviceNameHeading.toLower())
            columns.deviceName = column;
        else if (heading == portHeading.toLower())
            columns.port = column;
    }
    if (columns.deviceName < 0 || columns.port < 0)
        return std::nullopt;
    return columns;
}
