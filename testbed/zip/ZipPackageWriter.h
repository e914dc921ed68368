#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Zip archives built in memory with libzip, for the release server's packages
// and for tests. Entry names are taken exactly as given, hostile ones too.
namespace testbed {

struct ZipPackageEntry
{
    enum class Kind { File, Folder, SymbolicLink };

    QString name;
    QByteArray data; // the content, or the target of a symbolic link
    Kind kind = Kind::File;
    unsigned unixPermissions = 0644;
    bool stored = false; // kept as it is rather than deflated

    static ZipPackageEntry file(QString name, QByteArray data, unsigned permissions = 0644);
    static ZipPackageEntry storedFile(QString name, QByteArray data);
    static ZipPackageEntry folder(QString name);
    static ZipPackageEntry symbolicLink(QString name, QByteArray target);
};

// The archive's bytes; throws std::runtime_error when libzip refuses.
QByteArray buildZipArchive(const QList<ZipPackageEntry> &entries);

} // namespace testbed
