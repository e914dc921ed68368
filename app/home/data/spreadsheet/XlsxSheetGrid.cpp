#include "home/data/spreadsheet/XlsxSheetGrid.h"

#include "home/data/spreadsheet/XlsxReadBudget.h"

#include <algorithm>

namespace {

// Sorts the cells of a row listed out of order by column, keeping of several
// values for one cell the last.
void putInColumnOrder(QList<SpreadsheetCell> &cells)
{
    const auto outOfOrder = [](const SpreadsheetCell &left, const SpreadsheetCell &right) {
        return left.column >= right.column;
    };
    if (std::adjacent_find(cells.begin(), cells.end(), outOfOrder) == cells.end())
        return;
    std::stable_sort(cells.begin(), cells.end(),
                     [](const SpreadsheetCell &left, const SpreadsheetCell &right) { return left.column < right.column; });
    qsizetype kept = 0;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (kept > 0 && cells[kept - 1].column == cells[i].column)
            cells[kept - 1] = std::move(cells[i]);
        else
            cells[kept++] = std::move(cells[i]);
    }
    cells.resize(kept);
}

// Sorts rows listed out of order by number, joining the cells of rows listed
// more than once in the order they came.
void putInRowOrder(QList<SpreadsheetRow> &rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SpreadsheetRow &left, const SpreadsheetRow &right) { return left.number < right.number; });
    qsizetype kept = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (kept > 0 && rows[kept - 1].number == rows[i].number)
            rows[kept - 1].cells.append(std::move(rows[i].cells));
        else
            rows[kept++] = std::move(rows[i]);
    }
    rows.resize(kept);
}

} // namespace

XlsxSheetGrid::XlsxSheetGrid(XlsxReadBudget &budget)
    : m_budget(budget)
{}

void XlsxSheetGrid::place(int rowNumber, int column, QString text)
{
    m_budget.spendCell();
    if (m_rows.isEmpty() || m_rows.last().number != rowNumber) {
        qsizetype width = 1;
        if (!m_rows.isEmpty()) {
            if (m_rows.last().number > rowNumber)
                m_rowsInOrder = false;
            width = m_rows.last().cells.size(); // rows tend to be alike
        }
        m_rows.append(SpreadsheetRow{rowNumber, {}});
        m_rows.last().cells.reserve(width);
    }
    m_rows.last().cells.append(SpreadsheetCell{column, std::move(text)});
}

QList<SpreadsheetRow> XlsxSheetGrid::takeRows()
{
    if (!m_rowsInOrder)
        putInRowOrder(m_rows);
    for (SpreadsheetRow &row : m_rows)
        putInColumnOrder(row.cells);
    m_rowsInOrder = true;
    return std::exchange(m_rows, {});
}
