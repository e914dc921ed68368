#pragma once

#include <QStringList>

#include <string>

class XlsxReadBudget;
class XlsxXmlScanner;

// The shared-string table of a workbook, in index order. A rich-text entry is
// the text of its runs joined; phonetic hints are left out. Each entry and its
// text are spent from `budget`.
QStringList readXlsxSharedStrings(XlsxXmlScanner &part, XlsxReadBudget &budget);

// Appends, as UTF-8, the text of a string item (<si> or <is>) whose start
// `part` has just read: the <t> elements it holds, outside phonetic runs.
void appendXlsxStringItem(XlsxXmlScanner &part, std::string &text, XlsxReadBudget &budget);
