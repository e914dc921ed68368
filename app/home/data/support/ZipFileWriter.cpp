#include "home/data/support/ZipFileWriter.h"

#include "common/AppException.h"

#include <zip.h>

#include <QSaveFile>

#include <memory>

namespace {

struct SourceRelease
{
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};
using OwnedSource = std::unique_ptr<zip_source_t, SourceRelease>;

[[noreturn]] void failWith(zip_error_t *error)
{
    const QString reason = QString::fromUtf8(zip_error_strerror(error));
    zip_error_fini(error);
    throw TextFailure(reason);
}

[[noreturn]] void giveUp(zip_t *archive)
{
    const QString reason = QString::fromUtf8(zip_strerror(archive));
    zip_discard(archive);
    throw TextFailure(reason);
}

// The archive's bytes, built in memory: libzip writing a file of its own
// would make a temporary file beside it, named with random bytes drawn
// from a library that keeps state per thread, which a worker thread then
// leaves behind.
QByteArray zipArchiveBytes(const QList<ZipFileEntry> &entries)
{
    zip_error_t error;
    zip_error_init(&error);
    OwnedSource memory(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!memory)
        failWith(&error);
    // The archive gives the source up on close; it is read after that.
    zip_source_keep(memory.get());
    zip_t *archive = zip_open_from_source(memory.get(), ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(memory.get()); // the reference kept for the archive
        failWith(&error);
    }
    zip_error_fini(&error);
    // The bytes are read when the archive is closed; `entries` outlives that.
    for (const ZipFileEntry &entry : entries) {
        zip_source_t *source =
            zip_source_buffer(archive, entry.bytes.constData(), static_cast<zip_uint64_t>(entry.bytes.size()), 0);
        if (!source)
            giveUp(archive);
        const QByteArray name = entry.name.toUtf8();
        if (zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            giveUp(archive);
        }
    }
    if (zip_close(archive) != 0)
        giveUp(archive);

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(memory.get(), &stat) != 0 || zip_source_open(memory.get()) != 0)
        throw TextFailure(QString::fromUtf8(zip_error_strerror(zip_source_error(memory.get()))));
    QByteArray bytes(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(memory.get(), bytes.data(), stat.size);
    zip_source_close(memory.get());
    if (read != static_cast<zip_int64_t>(stat.size))
        throw TextFailure(QStringLiteral("the archive could not be read back"));
    return bytes;
}

} // namespace

void writeZipFile(const QString &path, const QList<ZipFileEntry> &entries)
{
    const QByteArray bytes = zipArchiveBytes(entries);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw TextFailure(file.errorString());
}
