#pragma once

#include <QString>

#include <optional>

class XlsxZipArchive;

// Where the parts of an .xlsx package are, found through its relationship
// files the way the package format lays them out.
struct XlsxWorkbookParts
{
    struct Sheet
    {
        QString name; // as the workbook names it
        QString part; // e.g. "xl/worksheets/sheet1.xml"
    };

    QString workbook;                // e.g. "xl/workbook.xml"
    QString sharedStrings;           // "" when the workbook has no shared strings
    std::optional<Sheet> firstSheet; // nothing when the workbook has no sheets
};

// Throws XlsxReadError::noWorkbook() when the archive holds no workbook, and
// XlsxReadError::broken(...) when its parts do not fit together.
XlsxWorkbookParts locateXlsxWorkbookParts(const XlsxZipArchive &archive);
