#pragma once

#include "home/data/spreadsheet/SpreadsheetRow.h"

#include <QList>
#include <QStringList>
#include <QStringView>

#include <optional>

class XlsxReadBudget;
class XlsxXmlScanner;

// The rows of a worksheet part that hold a value, in row order. Cells are
// placed by their references; a row or cell that holds no value is not kept.
// Cell values become their text forms: texts as they are, numbers as
// xlsxNumberText gives them, booleans as "TRUE" and "FALSE", error values as
// their codes (#N/A). An empty value (an empty text, or a value element with
// nothing in it) is an empty cell, whatever the cell's type.
//
// Throws XlsxReadError on malformed XML, a reference outside the sheet's
// bounds or a shared string index that does not exist, and
// XlsxReadError::tooLarge when the sheet holds more than `budget` allows.
QList<SpreadsheetRow> readXlsxSheetRows(XlsxXmlScanner &part, const QStringList &sharedStrings, XlsxReadBudget &budget);

// The zero-based column of a cell reference ("A1" -> 0, "AB7" -> 27), or
// nothing when it is not one or lies beyond column XFD.
std::optional<int> xlsxColumnOfReference(QStringView reference);

// The text form of a stored number: whole numbers without a fraction
// ("40000", also when stored as "4E4"), others in their shortest exact form
// ("40000.5"). A text that is not a number is returned as it is.
QString xlsxNumberText(QStringView stored);
