/*
 * Builds a zip archive with libzip from a list of entries and returns its bytes. The
 * ZipPackageEntry factories fill in each entry's kind, Unix permissions and whether its content is
 * stored rather than deflated. buildZipArchive adds every entry to a file in a temporary folder,
 * puts the Unix mode in each entry's external attributes, closes the archive so it is written, and
 * reads it back. Any libzip failure discards the archive and throws std::runtime_error with
 * libzip's own message.
 */
#include "zip/ZipPackageWriter.h"

#include <zip.h>

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace testbed {

namespace {

// These are the Unix file-type bits, written in octal, and they are ORed with the permissions. For
// example, a folder with 0755 gets 0040755.
constexpr zip_uint32_t kRegularFileType = 0100000;
constexpr zip_uint32_t kFolderType = 0040000;
constexpr zip_uint32_t kSymbolicLinkType = 0120000;

// The error text is read before zip_discard frees the archive, and the discard writes nothing to
// disk.
[[noreturn]] void fail(zip_t *archive, const QString &what)
{
    const QString reason = QString::fromUtf8(zip_strerror(archive));
    zip_discard(archive);
    throw std::runtime_error((what + QStringLiteral(": ") + reason).toStdString());
}

void setUnixMode(zip_t *archive, zip_uint64_t index, zip_uint32_t mode)
{
    // The Unix mode sits in the high 16 bits of the attributes, so 0100644 becomes 0100644 << 16.
    if (zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, mode << 16) != 0)
        fail(archive, QStringLiteral("Cannot set attributes"));
}

} // namespace

ZipPackageEntry ZipPackageEntry::file(QString name, QByteArray data, unsigned permissions)
{
    return {std::move(name), std::move(data), Kind::File, permissions, false};
}

ZipPackageEntry ZipPackageEntry::storedFile(QString name, QByteArray data)
{
    // A stored file always gets 0644.
    return {std::move(name), std::move(data), Kind::File, 0644, true};
}

ZipPackageEntry ZipPackageEntry::folder(QString name)
{
    return {std::move(name), {}, Kind::Folder, 0755, false};
}

ZipPackageEntry ZipPackageEntry::symbolicLink(QString name, QByteArray target)
{
    // The content of a link entry is its target path.
    return {std::move(name), std::move(target), Kind::SymbolicLink, 0777, false};
}

QByteArray buildZipArchive(const QList<ZipPackageEntry> &entries)
{
    // The folder and the archive are deleted when the function returns, which is after the
    // read-back.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("Cannot create a temporary folder for a zip archive");
    const QString path = folder.filePath(QStringLiteral("archive.zip"));
    int error = 0;
    // ZIP_TRUNCATE starts the archive empty even if the file exists.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("Cannot create a zip archive");

    // libzip reads the data when the archive is closed.
    for (const ZipPackageEntry &entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        if (entry.kind == ZipPackageEntry::Kind::Folder) {
            const zip_int64_t index = zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
            if (index < 0)
                fail(archive, QStringLiteral("Cannot add folder ") + entry.name);
            setUnixMode(archive, static_cast<zip_uint64_t>(index), kFolderType | entry.unixPermissions);
            continue;
        }
        // The last argument 0 means libzip never frees entry.data, so `entries` must outlive
        // zip_close.
        zip_source_t *source =
            zip_source_buffer(archive, entry.data.constData(), static_cast<zip_uint64_t>(entry.data.size()), 0);
        if (!source)
            fail(archive, QStringLiteral("Cannot add ") + entry.name);
        // ZIP_FL_OVERWRITE lets a duplicate name replace the earlier entry instead of failing.
        const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // A source that was not added still belongs to the caller.
            zip_source_free(source);
            fail(archive, QStringLiteral("Cannot add ") + entry.name);
        }
        const auto added = static_cast<zip_uint64_t>(index);
        const zip_uint32_t type =
            entry.kind == ZipPackageEntry::Kind::SymbolicLink ? kSymbolicLinkType : kRegularFileType;
        setUnixMode(archive, added, type | entry.unixPermissions);
        const zip_int32_t method = entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        // Deflated entries use level 1.
        if (zip_set_file_compression(archive, added, method, entry.stored ? 0 : 1) != 0)
            fail(archive, QStringLiteral("Cannot compress ") + entry.name);
    }
    // A failed close leaves the archive open, so fail can still discard it.
    if (zip_close(archive) != 0)
        fail(archive, QStringLiteral("Cannot write the zip archive"));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read the zip archive back");
    return file.readAll();
}

} // namespace testbed
