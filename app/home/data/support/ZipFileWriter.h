#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One file of a zip archive to write: its name inside the archive ("a/b.txt")
// and its bytes.
struct ZipFileEntry
{
    QString name;
    QByteArray bytes;
};

// Writes `entries` as a new zip archive at `path`, replacing any file there
// only once the whole archive is written (a failure leaves it as it was).
// Fails with "{reason}" as libzip or the file system gives it.
void writeZipFile(const QString &path, const QList<ZipFileEntry> &entries);
