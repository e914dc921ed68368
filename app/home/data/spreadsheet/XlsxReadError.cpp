/*
 * Builds workbook read errors, each one a fixed sentence an operator can act on, with some adding
 * a detail after a colon.
 */
#include "home/data/spreadsheet/XlsxReadError.h"

XlsxReadError::XlsxReadError(QString text)
    : m_text(std::move(text))
{}

XlsxReadError XlsxReadError::notAZipArchive()
{
    return XlsxReadError(QStringLiteral("Not an .xlsx workbook: the file is not a zip archive"));
}

XlsxReadError XlsxReadError::noWorkbook()
{
    return XlsxReadError(QStringLiteral("Not an .xlsx workbook: the archive holds no workbook"));
}

XlsxReadError XlsxReadError::broken(const QString &detail)
{
    // The detail follows the colon, so broken("no sheet") gives "Damaged .xlsx workbook: no
    // sheet".
    return XlsxReadError(QStringLiteral("Damaged .xlsx workbook: %1").arg(detail));
}

XlsxReadError XlsxReadError::tooLarge(const QString &detail)
{
    return XlsxReadError(QStringLiteral("Spreadsheet too large to import: %1").arg(detail));
}
