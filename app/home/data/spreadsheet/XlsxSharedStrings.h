#pragma once

#include <QStringList>

class XlsxReadBudget;
class XlsxXmlPart;

// The shared-string table of a workbook, in index order. A rich-text entry is
// the text of its runs joined; phonetic hints are left out. Each entry and its
// text are spent from `budget`.
QStringList readXlsxSharedStrings(XlsxXmlPart &part, XlsxReadBudget &budget);

// The text of a string item (<si> or <is>) whose start element `part` has
// just read: the <t> elements it holds, outside phonetic runs.
QString readXlsxStringItem(XlsxXmlPart &part, XlsxReadBudget &budget);
