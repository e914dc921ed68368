/*
 * Opens an in-memory zip archive for reading through libzip, keeping the bytes that libzip reads
 * in place, and looks parts up by name in any letter case.
 */
#include "home/data/spreadsheet/XlsxZipArchive.h"

#include "home/data/spreadsheet/XlsxReadError.h"

#include <zip.h>

XlsxZipArchive::XlsxZipArchive(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source =
        zip_source_buffer_create(m_bytes.constData(), static_cast<zip_uint64_t>(m_bytes.size()), 0, &error);
    if (source)
        m_archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!m_archive) {
        // When the open fails, the source is still the caller's to free; once the open succeeds,
        // the archive owns it.
        if (source)
            zip_source_free(source);
        throw XlsxReadError::notAZipArchive();
    }
}

XlsxZipArchive::~XlsxZipArchive()
{
    zip_discard(m_archive); // read-only: nothing to write back; also frees the source
}

std::optional<quint64> XlsxZipArchive::find(const QString &name) const
{
    // A negative index means no entry has that name. The name is passed as UTF-8.
    const zip_int64_t index = zip_name_locate(m_archive, name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0)
        return std::nullopt;
    return static_cast<quint64>(index);
}
