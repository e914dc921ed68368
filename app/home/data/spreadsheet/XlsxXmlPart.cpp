/*
 * Streams one XML part of the zip archive through a QXmlStreamReader, inflating a 256 KiB chunk
 * only when the reader runs out of data. readNext hides the chunking from callers, and
 * appendElementText builds on it; feed supplies the chunks, and fail turns zip and XML errors into
 * XlsxReadError::broken naming the part.
 */
#include "home/data/spreadsheet/XlsxXmlPart.h"

#include "home/data/spreadsheet/XlsxReadBudget.h"
#include "home/data/spreadsheet/XlsxReadError.h"
#include "home/data/spreadsheet/XlsxZipArchive.h"

#include <zip.h>

XlsxXmlPart::XlsxXmlPart(const XlsxZipArchive &archive, QString name)
    : m_name(std::move(name))
{
    const std::optional<quint64> index = archive.find(m_name);
    if (!index)
        throw XlsxReadError::broken(QStringLiteral("part %1 is missing").arg(m_name));
    m_file = zip_fopen_index(archive.handle(), *index, 0);
    if (!m_file)
        fail(QString::fromUtf8(zip_strerror(archive.handle())));
}

XlsxXmlPart::~XlsxXmlPart()
{
    if (m_file)
        zip_fclose(m_file);
}

QXmlStreamReader::TokenType XlsxXmlPart::readNext()
{
    for (;;) {
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        if (token != QXmlStreamReader::Invalid)
            return token;
        // In incremental use the reader reports PrematureEndOfDocumentError when its data runs
        // out; the next chunk is then added and the read retried, so only a part that really ends
        // early fails.
        if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && feed())
            continue;
        fail(QStringLiteral("line %1: %2").arg(m_xml.lineNumber()).arg(m_xml.errorString()));
    }
}

void XlsxXmlPart::appendElementText(QString &text, XlsxReadBudget &budget)
{
    // Depth starts at 1 for the start element already read; the loop ends after its matching end
    // tag, which is consumed.
    for (int depth = 1; depth > 0;) {
        switch (readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // Charged in UTF-16 units, as QString counts them.
            budget.spendText(m_xml.text().size());
            text += m_xml.text();
            break;
        default:
            break;
        }
    }
}

bool XlsxXmlPart::feed()
{
    if (m_exhausted)
        return false;
    const zip_int64_t read = zip_fread(m_file, m_chunk.data(), m_chunk.size());
    if (read < 0)
        fail(QString::fromUtf8(zip_file_strerror(m_file)));
    if (read == 0) {
        m_exhausted = true;
        return false;
    }
    m_xml.addData(QByteArray(m_chunk.data(), static_cast<qsizetype>(read)));
    return true;
}

void XlsxXmlPart::fail(const QString &reason) const
{
    throw XlsxReadError::broken(QStringLiteral("%1, %2").arg(m_name, reason));
}
