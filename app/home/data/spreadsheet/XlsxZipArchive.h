#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct zip;

// The zip container of an .xlsx file, opened from memory. Part names are
// looked up in any letter case, as the package format allows.
class XlsxZipArchive
{
public:
    // Throws XlsxReadError::notAZipArchive() when `bytes` are not a zip archive.
    explicit XlsxZipArchive(QByteArray bytes);
    ~XlsxZipArchive();
    XlsxZipArchive(const XlsxZipArchive &) = delete;
    XlsxZipArchive &operator=(const XlsxZipArchive &) = delete;

    // The entry index of part `name`, or nothing when there is no such part.
    std::optional<quint64> find(const QString &name) const;
    bool contains(const QString &name) const { return find(name).has_value(); }

    zip *handle() const { return m_archive; }

private:
    QByteArray m_bytes; // libzip reads from this buffer without copying it
    zip *m_archive = nullptr;
};
