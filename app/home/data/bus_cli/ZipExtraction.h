#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Unpacking a downloaded tool package. The archive comes from outside, so no
// entry may write outside the target folder: names that are absolute, carry a
// drive letter (any ":"), or climb with ".." are skipped, with "\" read as a
// separator as Windows does; so are symbolic-link entries and entries whose
// path would pass through a symbolic link already on disk.

// An entry name made safe: its path relative to the target folder, "/"
// separated, with empty and "." components removed.
struct SafeZipEntryPath
{
    QString relativePath;
    bool isFolder = false; // the name ended with a separator
};

// Why `entryName` may not be written (a short text), or nothing when it may.
// On success `safePath` receives the path to use.
std::optional<QString> unsafeZipEntryReason(const QString &entryName, SafeZipEntryPath *safePath = nullptr);

struct SkippedZipEntry
{
    QString name;
    QString reason;
};

struct ZipExtractionResult
{
    QStringList writtenFiles; // relative paths, in archive order
    QList<SkippedZipEntry> skipped;
};

// What an archive holds, read without writing anything: how many entries in
// all, and the files extraction would write (relative paths, archive order;
// links already on disk are not looked at). Throws TextFailure("Invalid zip
// archive: ...") when the archive cannot be read.
struct ZipArchiveListing
{
    qint64 entryCount = 0;
    QStringList files;
};
ZipArchiveListing listZipArchive(const QByteArray &archive);

// Writes every entry of the zip archive `archive` below `targetFolder` (which
// must exist), in archive order, replacing existing files; folder entries are
// created, a failure there is ignored. Files whose entry marks them
// executable (Unix attributes) get execute permission. Throws TextFailure when
// the archive cannot be read, and "Cannot create file" with the path when a
// file cannot be written; files written before stay.
ZipExtractionResult extractZipArchive(const QByteArray &archive, const QString &targetFolder);
