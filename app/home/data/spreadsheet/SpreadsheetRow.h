#pragma once

#include <QList>
#include <QString>

// A cell that holds a value: its column (A = 0) and the text form of the
// value, never empty.
struct SpreadsheetCell
{
    int column = 0;
    QString text;

    friend bool operator==(const SpreadsheetCell &, const SpreadsheetCell &) = default;
};
Q_DECLARE_TYPEINFO(SpreadsheetCell, Q_RELOCATABLE_TYPE);

// One row of a sheet that holds at least one value. Only the cells with a
// value are kept, in column order: an empty or missing cell costs nothing, so
// a row with one value far to the right is as small as one at the left.
struct SpreadsheetRow
{
    int number = 0; // 1 for the first row of the sheet
    QList<SpreadsheetCell> cells;

    // The text of the cell in `column`; nothing when it is empty or missing.
    const QString *textAt(qsizetype column) const;

    friend bool operator==(const SpreadsheetRow &, const SpreadsheetRow &) = default;
};
Q_DECLARE_TYPEINFO(SpreadsheetRow, Q_RELOCATABLE_TYPE);

// The trimmed text of `column` in `row`; "" for an empty or missing cell.
QString trimmedCellText(const SpreadsheetRow &row, qsizetype column);
