#pragma once

#include "home/data/spreadsheet/SpreadsheetRow.h"

#include <QList>

class XlsxReadBudget;

// Gathers the cells of a sheet as its part lists them and hands them back as
// rows in sheet order. Producers list cells row by row, left to right, which
// costs one append per cell; cells and rows out of that order are placed by
// their reference as well, and a later value for a cell replaces an earlier
// one.
class XlsxSheetGrid
{
public:
    explicit XlsxSheetGrid(XlsxReadBudget &budget);

    // Puts `text`, which must not be empty, at row `rowNumber` (1 = first),
    // column `column` (A = 0). Throws XlsxReadError::tooLarge past the budget.
    void place(int rowNumber, int column, QString text);

    // The rows that hold a value, in row order, each with its cells in column
    // order.
    QList<SpreadsheetRow> takeRows();

private:
    XlsxReadBudget &m_budget;
    QList<SpreadsheetRow> m_rows;
    bool m_rowsInOrder = true;
};
