#pragma once

#include "common/AppException.h"

#include <QString>

// A file cannot be read as an .xlsx workbook. The text says why, in words an
// operator can act on; it never quotes cell contents.
class XlsxReadError : public AppException
{
public:
    static XlsxReadError notAZipArchive();
    static XlsxReadError noWorkbook();
    // The file is a workbook but a part of it is damaged or missing.
    static XlsxReadError broken(const QString &detail);
    // The workbook holds more than the reader keeps (see XlsxReadLimits).
    static XlsxReadError tooLarge(const QString &detail);

    QString text() const override { return m_text; }

private:
    explicit XlsxReadError(QString text);

    QString m_text;
};
