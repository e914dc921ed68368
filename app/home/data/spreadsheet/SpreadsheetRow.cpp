#include "home/data/spreadsheet/SpreadsheetRow.h"

QString trimmedCellText(const SpreadsheetRow &row, qsizetype column)
{
    if (column < 0 || column >= row.size() || !row.at(column))
        return {};
    return row.at(column)->trimmed();
}
