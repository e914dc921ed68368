#pragma once

#include "home/data/spreadsheet/SpreadsheetRow.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Our own .xlsx reader: enough of the format to read the first sheet of a
// workbook saved by any common producer.
struct XlsxSheet
{
    QString name;
    QList<SpreadsheetRow> rows; // see readXlsxSheetRows
};

// The first sheet of the workbook in `bytes`, or nothing when the workbook
// has no sheets. Throws XlsxReadError when the bytes are not a readable .xlsx
// workbook (not a zip archive, no workbook inside, damaged parts).
std::optional<XlsxSheet> readFirstXlsxSheet(const QByteArray &bytes);
