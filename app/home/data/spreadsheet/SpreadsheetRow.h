#pragma once

#include <QList>
#include <QString>

#include <optional>

// One cell of a sheet: the text form of its value, or nothing for an empty or
// missing cell.
using SpreadsheetCell = std::optional<QString>;

// One row of a sheet, cell i in column i (A = 0). A row ends after its last
// cell with a value; later columns count as missing.
using SpreadsheetRow = QList<SpreadsheetCell>;

// The trimmed text of `column` in `row`; "" for an empty or missing cell.
QString trimmedCellText(const SpreadsheetRow &row, qsizetype column);
