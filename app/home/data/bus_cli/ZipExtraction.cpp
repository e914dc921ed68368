/*
 * Reads a zip archive held in memory with libzip and either lists its entries or writes them below
 * a target folder. Both paths open the archive through openArchive and judge each entry with
 * planEntry, which applies the name rules of unsafeZipEntryReason and refuses Unix symbolic-link
 * entries. extractZipArchive also refuses entries whose path crosses a link or junction already on
 * disk. It then creates folders, writes file contents through readEntry and writeFile, and copies
 * Unix execute bits. Skipped entries are collected with their reasons instead of stopping the run.
 */
#include "home/data/bus_cli/ZipExtraction.h"

#include "common/AppException.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>

namespace {

// Unix file type and permission bits, kept in the upper half of an entry's
// external attributes when it was made on a Unix system.
constexpr zip_uint32_t kFileTypeMask = 0170000;
// Compared against the file-type bits only, after masking with kFileTypeMask.
constexpr zip_uint32_t kSymbolicLinkType = 0120000;
// Execute bits for owner, group and others; any one of them set makes the written file executable.
constexpr zip_uint32_t kExecuteBits = 0111;

struct ArchiveCloser
{
    // zip_discard closes the read-only archive without writing anything back.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser
{
    void operator()(zip_file_t *entry) const { zip_fclose(entry); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

Archive openArchive(const QByteArray &bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // With flag 0, libzip reads the buffer in place and does not free it, so the QByteArray must
    // outlive the archive; both callers release the archive before returning.
    zip_source_t *source =
        zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    if (!source) {
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw TextFailure(QStringLiteral("Invalid zip archive: ") + reason);
    }
    // ZIP_CHECKCONS makes libzip check the archive's consistency on opening, so a damaged archive
    // fails here rather than halfway through extraction.
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        // When opening fails, the source is still owned here and must be freed; on success the
        // archive takes it over.
        zip_source_free(source);
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw TextFailure(QStringLiteral("Invalid zip archive: ") + reason);
    }
    zip_error_fini(&error);
    return Archive(archive);
}

// The Unix mode of an entry, when it was made on a Unix system.
std::optional<zip_uint32_t> unixMode(zip_t *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 || system != ZIP_OPSYS_UNIX)
        return std::nullopt;
    // The Unix mode sits in the top 16 bits of the external attributes.
    return attributes >> 16;
}

// What extraction does with one entry, as far as the archive alone tells.
struct EntryPlan
{
    QString name;
    SafeZipEntryPath path;
    std::optional<zip_uint32_t> mode;
    std::optional<QString> skipReason; // set: the entry is not written
};

EntryPlan planEntry(zip_t *archive, zip_uint64_t index)
{
    const char *rawName = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
    // A missing name counts as a broken archive and aborts the whole run, rather than skipping the
    // entry.
    if (!rawName)
        throw TextFailure(QStringLiteral("Invalid zip archive: ") + QString::fromUtf8(zip_strerror(archive)));
    EntryPlan plan;
    plan.name = QString::fromUtf8(rawName);
    plan.skipReason = unsafeZipEntryReason(plan.name, &plan.path);
    // Name rules come first, so the mode is read only for entries that could be written.
    if (plan.skipReason)
        return plan;
    plan.mode = unixMode(archive, index);
    if (plan.mode && (*plan.mode & kFileTypeMask) == kSymbolicLinkType)
        plan.skipReason = QStringLiteral("symbolic link entry");
    return plan;
}

QByteArray readEntry(zip_t *archive, zip_uint64_t index, const QString &name)
{
    // Entry closes the handle on every exit, including the throws below.
    const Entry entry(zip_fopen_index(archive, index, 0));
    if (!entry)
        throw TextFailure(
            QStringLiteral("Cannot read zip entry %1: %2").arg(name, QString::fromUtf8(zip_strerror(archive))));
    QByteArray content;
    // Reads in 64 KiB chunks until zip_fread returns 0; a negative count is a read error.
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t read = zip_fread(entry.get(), buffer, sizeof buffer);
        if (read < 0) {
            throw TextFailure(QStringLiteral("Cannot read zip entry %1: %2")
                                  .arg(name, QString::fromUtf8(zip_file_strerror(entry.get()))));
        }
        if (read == 0)
            break;
        content.append(buffer, static_cast<qsizetype>(read));
    }
    return content;
}

bool isLink(const QFileInfo &info)
{
    // Junctions count too, because on Windows they redirect a folder just as a symbolic link does.
    return info.isSymLink() || info.isJunction();
}

// The first component of `relativePath` below `target` (the path itself
// included) that is a symbolic link on disk, if any.
std::optional<QString> linkOnTheWay(const QString &target, const QString &relativePath)
{
    // Checks each prefix from the top: for "a/b/c" it looks at target/a, then target/a/b, then
    // target/a/b/c, and stops at the first link; target itself is not checked.
    QString path = target;
    for (const QString &component : relativePath.split(QLatin1Char('/'))) {
        path += QLatin1Char('/') + component;
        if (isLink(QFileInfo(path)))
            return path;
    }
    return std::nullopt;
}

void writeFile(const QString &path, const QByteArray &content)
{
    // Missing parent folders are created first, because folder entries may be absent from the
    // archive or come after their files.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw TextFailure(QStringLiteral("Cannot create file %1 (its folder cannot be created)").arg(path));
    // Written beside and renamed over: an existing file, even a running
    // program, is replaced as a whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw TextFailure(QStringLiteral("Cannot create file %1 (%2)").arg(path, file.errorString()));
    // A short write or a failed commit leaves the old file untouched, because QSaveFile drops its
    // temporary file when destroyed without a commit.
    if (file.write(content) != content.size() || !file.commit())
        throw TextFailure(QStringLiteral("Cannot create file %1 (%2)").arg(path, file.errorString()));
}

void makeExecutable(const QString &path, zip_uint32_t mode)
{
    QFileDevice::Permissions permissions = QFile::permissions(path);
    // Each Unix execute bit adds the matching Qt permission; 0100 (owner) sets both ExeOwner and
    // ExeUser.
    if (mode & 0100)
        permissions |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (mode & 0010)
        permissions |= QFileDevice::ExeGroup;
    if (mode & 0001)
        permissions |= QFileDevice::ExeOther;
    QFile::setPermissions(path, permissions);
}

} // namespace

std::optional<QString> unsafeZipEntryReason(const QString &entryName, SafeZipEntryPath *safePath)
{
    QString name = entryName;
    // Backslashes become separators before any check, so "..\x" is caught just like "../x".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Any colon is refused, which covers "C:foo" and also names such as "a:b".
    if (name.contains(QLatin1Char(':')))
        return QStringLiteral("drive letter or colon in the name");
    if (name.startsWith(QLatin1Char('/')))
        return QStringLiteral("absolute name");

    QStringList kept;
    // Empty components from doubled or trailing separators are dropped, so "a//b/" keeps "a/b".
    for (const QString &component : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (component == QLatin1String(".."))
            return QStringLiteral("\"..\" in the name");
        if (component != QLatin1String("."))
            kept << component;
    }
    if (kept.isEmpty())
        return QStringLiteral("empty name");
    if (safePath) {
        safePath->relativePath = kept.join(QLatin1Char('/'));
        // isFolder is taken from the normalised name, so "dir\" also counts as a folder.
        safePath->isFolder = name.endsWith(QLatin1Char('/'));
    }
    return std::nullopt;
}

ZipArchiveListing listZipArchive(const QByteArray &archiveBytes)
{
    const Archive archive = openArchive(archiveBytes);
    ZipArchiveListing listing;
    // The count includes folder and skipped entries, while files below holds only the files that
    // would be written.
    listing.entryCount = zip_get_num_entries(archive.get(), 0);
    for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(listing.entryCount); ++index) {
        const EntryPlan plan = planEntry(archive.get(), index);
        if (!plan.skipReason && !plan.path.isFolder)
            listing.files << plan.path.relativePath;
    }
    return listing;
}

ZipExtractionResult extractZipArchive(const QByteArray &archiveBytes, const QString &targetFolder)
{
    const Archive archive = openArchive(archiveBytes);
    ZipExtractionResult result;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
        EntryPlan plan = planEntry(archive.get(), index);
        if (!plan.skipReason) {
            // Checked against the disk as it is now, which already includes the entries written
            // earlier in this run.
            if (const std::optional<QString> link = linkOnTheWay(targetFolder, plan.path.relativePath))
                plan.skipReason = QStringLiteral("passes through the symbolic link %1").arg(*link);
        }
        if (plan.skipReason) {
            result.skipped.append({plan.name, *plan.skipReason});
            continue;
        }

        const QString path = targetFolder + QLatin1Char('/') + plan.path.relativePath;
        if (plan.path.isFolder) {
            // A folder that cannot be created is not reported; a later file below it then fails in
            // writeFile instead.
            QDir().mkpath(path);
            continue;
        }
        // The whole entry is read into memory before the file is replaced, so a read error leaves
        // any existing file as it was.
        writeFile(path, readEntry(archive.get(), index, plan.name));
        // Execute permission is added only when the entry came from Unix and has an execute bit;
        // other permissions are left unchanged.
        if (plan.mode && (*plan.mode & kExecuteBits))
            makeExecutable(path, *plan.mode);
        result.writtenFiles << plan.path.relativePath;
    }
    return result;
}
