/*
 * Finds a cell by column in a row's sparse cell list, which is kept in column order, and trims its
 * text.
 */
#include "home/data/spreadsheet/SpreadsheetRow.h"

#include <algorithm>

const QString *SpreadsheetRow::textAt(qsizetype column) const
{
    // The binary search needs the cells in ascending column order. With cells at columns 0 and 3,
    // asking for column 1 lands on column 3 and gives null.
    const auto cell = std::lower_bound(cells.begin(), cells.end(), column,
                                       [](const SpreadsheetCell &entry, qsizetype wanted) { return entry.column < wanted; });
    if (cell == cells.end() || cell->column != column)
        return nullptr;
    return &cell->text;
}

QString trimmedCellText(const SpreadsheetRow &row, qsizetype column)
{
    const QString *text = row.textAt(column);
    return text ? text->trimmed() : QString();
}
