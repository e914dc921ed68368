#pragma once

#include "home/data/spreadsheet/SpreadsheetRow.h"

#include <QList>
#include <QStringList>
#include <QStringView>

#include <optional>

class XlsxXmlPart;

// The rows of a worksheet part, row 1 first, up to the last row with a value.
// Cells are placed by their references, so gaps keep their places: a missing
// row is an empty row and a missing cell an empty cell. Cell values become
// their text forms: texts as they are, numbers as xlsxNumberText gives them,
// booleans as "TRUE" and "FALSE", error values as their codes (#N/A).
//
// Throws XlsxReadError on malformed XML, a reference outside the sheet's
// bounds or a shared string index that does not exist.
QList<SpreadsheetRow> readXlsxSheetRows(XlsxXmlPart &part, const QStringList &sharedStrings);

// The zero-based column of a cell reference ("A1" -> 0, "AB7" -> 27), or
// nothing when it is not one or lies beyond column XFD.
std::optional<int> xlsxColumnOfReference(QStringView reference);

// The text form of a stored number: whole numbers without a fraction
// ("40000", also when stored as "4E4"), others in their shortest exact form
// ("40000.5"). A text that is not a number is returned as it is.
QString xlsxNumberText(QStringView stored);
