#pragma once

#include "home/data/spreadsheet/DeviceSheetColumns.h"
#include "home/data/spreadsheet/SpreadsheetRow.h"

#include <QByteArray>
#include <QList>

// A device spreadsheet ready for import: where its columns are and the rows
// under the heading row.
struct DeviceSheet
{
    DeviceSheetColumns columns;
    // The rows under the heading row that hold a value, in sheet order, with
    // their sheet numbers (2 for the first row under the heading).
    QList<SpreadsheetRow> deviceRows;
    // The rows under the heading row up to the last that holds a value, empty
    // rows between them included.
    int rowCount = 0;
};

// Reads the first sheet of the .xlsx `bytes` as a device spreadsheet. Throws
// TextFailure with the message the screen shows in red when there is nothing
// to import: "Cannot read selected file" (no bytes), "Excel file has no
// worksheets", "Excel file is empty" (no rows), "Missing required columns:
// Device Name, Port". Throws XlsxReadError when the bytes are not a readable
// .xlsx workbook or hold more than the reader keeps.
DeviceSheet readDeviceSheet(const QByteArray &bytes);
