#pragma once

#include <QStringList>

class XlsxXmlPart;

// The shared-string table of a workbook, in index order. A rich-text entry is
// the text of its runs joined; phonetic hints are left out.
QStringList readXlsxSharedStrings(XlsxXmlPart &part);

// The text of a string item (<si> or <is>) whose start element `part` has
// just read: the <t> elements it holds, outside phonetic runs.
QString readXlsxStringItem(XlsxXmlPart &part);
