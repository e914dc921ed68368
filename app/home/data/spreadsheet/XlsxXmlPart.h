#pragma once

#include <QString>
#include <QXmlStreamReader>

#include <vector>

class XlsxReadBudget;
class XlsxZipArchive;
struct zip_file;

// One XML part of an .xlsx archive, decompressed and parsed a chunk at a
// time, so that a large sheet never sits in memory as a whole. Malformed or
// truncated XML throws XlsxReadError naming the part and the line.
class XlsxXmlPart
{
public:
    // Throws XlsxReadError when the archive has no part `name` or it cannot
    // be opened.
    XlsxXmlPart(const XlsxZipArchive &archive, QString name);
    ~XlsxXmlPart();
    XlsxXmlPart(const XlsxXmlPart &) = delete;
    XlsxXmlPart &operator=(const XlsxXmlPart &) = delete;

    // The next token; EndDocument once the part is complete.
    QXmlStreamReader::TokenType readNext();
    // All character data up to the end of the current start element, the
    // text of its child elements included, appended to `text` and spent from
    // `budget` as it comes.
    void appendElementText(QString &text, XlsxReadBudget &budget);

    const QXmlStreamReader &xml() const { return m_xml; }
    const QString &name() const { return m_name; }

private:
    // Hands the reader the next chunk; false when the part is exhausted.
    bool feed();
    [[noreturn]] void fail(const QString &reason) const;

    QString m_name;
    zip_file *m_file = nullptr;
    bool m_exhausted = false;
    QXmlStreamReader m_xml;
    std::vector<char> m_chunk = std::vector<char>(256 * 1024);
};
