/*
 * Reads every entry of a zip archive into memory through libzip. The archive is opened read-only
 * with consistency checks, and each entry, in index order, is opened, sized with zip_stat_index
 * and read whole. Any failure to open, size or read an entry discards the archive and yields
 * nothing, never a partial list.
 */
#include "support/ZipEntries.h"

#include <zip.h>

#include <QFile>

namespace test_support {

std::optional<QList<QPair<QString, QByteArray>>> zipEntriesOf(const QString &path)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive)
        return std::nullopt;
    QList<QPair<QString, QByteArray>> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        zip_file_t *file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
        if (!file || zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
            if (file)
                zip_fclose(file);
            zip_discard(archive);
            return std::nullopt;
        }
        QByteArray bytes(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
        const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        // A read shorter than the stated size counts as failure, so a truncated entry is never
        // returned.
        if (read != static_cast<zip_int64_t>(stat.size)) {
            zip_discard(archive);
            return std::nullopt;
        }
        entries.append({QString::fromUtf8(stat.name), bytes});
    }
    zip_discard(archive);
    return entries;
}

} // namespace test_support
