#pragma once

#include "home/data/spreadsheet/SpreadsheetRow.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <ostream>
#include <variant>

// Readable failure messages for sheet rows: "row 2: A "T000.01", C "40000"".
inline void PrintTo(const SpreadsheetRow &row, std::ostream *out)
{
    *out << "row " << row.number << ':';
    for (const SpreadsheetCell &cell : row.cells)
        *out << " #" << cell.column << " \"" << cell.text.toStdString() << '"';
}

// Spreadsheet files for the reader tests: written by libxlsxwriter, put
// together by hand as zip archives, or read from tests/fixtures.
namespace test_support {

// One cell to write: nothing, a text, a number or a boolean.
using WrittenCell = std::variant<std::monostate, QString, double, bool>;
using WrittenRow = QList<WrittenCell>;

// An .xlsx workbook with one sheet holding `rows` (row 1 first), written by
// libxlsxwriter. In constant-memory mode it writes texts inline instead of
// into the shared-string table.
QByteArray xlsxWrittenByLibxlsxwriter(const QList<WrittenRow> &rows, bool constantMemory = false);

// A zip archive holding `entries` (name, content) in order.
QByteArray zipArchiveOf(const QList<QPair<QString, QByteArray>> &entries);

// The bytes of tests/fixtures/{relativePath}.
QByteArray fixtureBytes(const QString &relativePath);

} // namespace test_support
