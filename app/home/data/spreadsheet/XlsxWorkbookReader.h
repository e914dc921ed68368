#pragma once

#include "home/data/spreadsheet/SpreadsheetRow.h"
#include "home/data/spreadsheet/XlsxReadBudget.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Our own .xlsx reader: enough of the format to read the first sheet of a
// workbook saved by any common producer.
struct XlsxSheet
{
    QString name;
    QList<SpreadsheetRow> rows; // the rows that hold a value; see readXlsxSheetRows

    // The number of the last row that holds a value; 0 for an empty sheet.
    int lastRowNumber() const { return rows.isEmpty() ? 0 : rows.last().number; }
};

// The first sheet of the workbook in `bytes`, or nothing when the workbook
// has no sheets. Throws XlsxReadError when the bytes are not a readable .xlsx
// workbook (not a zip archive, no workbook inside, damaged parts), and
// XlsxReadError::tooLarge when it holds more than `limits` allow.
std::optional<XlsxSheet> readFirstXlsxSheet(const QByteArray &bytes, XlsxReadLimits limits = {});
