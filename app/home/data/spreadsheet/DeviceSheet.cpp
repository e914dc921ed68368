/*
 * Turns workbook bytes into a DeviceSheet. It checks, in order, for bytes, a worksheet, rows and
 * the two headings, and throws on the first one missing.
 */
#include "home/data/spreadsheet/DeviceSheet.h"

#include "common/AppException.h"
#include "home/data/spreadsheet/XlsxWorkbookReader.h"

DeviceSheet readDeviceSheet(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        throw TextFailure(QStringLiteral("Cannot read selected file"));
    std::optional<XlsxSheet> sheet = readFirstXlsxSheet(bytes);
    if (!sheet)
        throw TextFailure(QStringLiteral("Excel file has no worksheets"));
    if (sheet->rows.isEmpty())
        throw TextFailure(QStringLiteral("Excel file is empty"));
    // The heading is row 1, so a last valued row of 12 gives rowCount 11, with any empty rows
    // between them counted.
    const int rowCount = sheet->lastRowNumber() - 1;
    // An empty first row has no headings.
    const std::optional<DeviceSheetColumns> columns =
        sheet->rows.first().number == 1 ? findDeviceSheetColumns(sheet->rows.first()) : std::nullopt;
    if (!columns)
        throw TextFailure(QStringLiteral("Missing required columns: %1, %2").arg(deviceNameHeading, portHeading));
    // The heading row is removed only after its columns are found; the remaining rows move into
    // the sheet with their own sheet numbers.
    sheet->rows.removeFirst();
    return DeviceSheet{*columns, std::move(sheet->rows), rowCount};
}
