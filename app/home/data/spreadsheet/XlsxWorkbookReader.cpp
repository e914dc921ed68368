/*
 * Reads the first sheet of an in-memory .xlsx: it opens the archive and locates its parts, then
 * reads the shared strings and the sheet rows against one XlsxReadBudget, so the limits apply to
 * both parts together.
 */
#include "home/data/spreadsheet/XlsxWorkbookReader.h"

#include "home/data/spreadsheet/XlsxSharedStrings.h"
#include "home/data/spreadsheet/XlsxSheetRows.h"
#include "home/data/spreadsheet/XlsxWorkbookParts.h"
#include "home/data/spreadsheet/XlsxXmlScanner.h"
#include "home/data/spreadsheet/XlsxZipArchive.h"

std::optional<XlsxSheet> readFirstXlsxSheet(const QByteArray &bytes, XlsxReadLimits limits)
{
    const XlsxZipArchive archive(bytes);
    const XlsxWorkbookParts parts = locateXlsxWorkbookParts(archive);
    if (!parts.firstSheet)
        return std::nullopt;

    XlsxReadBudget budget(limits);
    QStringList sharedStrings;
    // A shared strings part that is named but absent reads as no strings.
    if (!parts.sharedStrings.isEmpty() && archive.contains(parts.sharedStrings)) {
        XlsxXmlScanner part(archive, parts.sharedStrings);
        sharedStrings = readXlsxSharedStrings(part, budget);
    }
    XlsxXmlScanner sheetPart(archive, parts.firstSheet->part);
    return XlsxSheet{parts.firstSheet->name, readXlsxSheetRows(sheetPart, sharedStrings, budget)};
}
