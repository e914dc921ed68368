#pragma once

#include "home/data/spreadsheet/DeviceSheetColumns.h"
#include "home/data/spreadsheet/SpreadsheetRow.h"

#include <QByteArray>
#include <QList>

// A device spreadsheet ready for import: where its columns are and the rows
// under the heading row, in sheet order.
struct DeviceSheet
{
    DeviceSheetColumns columns;
    QList<SpreadsheetRow> deviceRows;
};

// Reads the first sheet of the .xlsx `bytes` as a device spreadsheet. Throws
// TextFailure with the message the screen shows in red when there is nothing
// to import: "Cannot read selected file" (no bytes), "Excel file has no
// worksheets", "Excel file is empty" (no rows), "Missing required columns:
// Device Name, Port". Throws XlsxReadError when the bytes are not a readable
// .xlsx workbook.
DeviceSheet readDeviceSheet(const QByteArray &bytes);
