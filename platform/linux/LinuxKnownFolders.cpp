/*
 * Maps the well-known folders onto Qt's writable standard locations and throws std::runtime_error
 * when Qt has none; only the Documents folder is created, the other two just get the application
 * folder name appended.
 */
#include "platform/linux/LinuxKnownFolders.h"

#include <QDir>
#include <QStandardPaths>

#include <stdexcept>

namespace platform {

namespace {

const QString kApplicationFolderName = QStringLiteral("TamsoDozi");

QString writableLocation(QStandardPaths::StandardLocation location, const char *what)
{
    const QString path = QStandardPaths::writableLocation(location);
    // Qt answers an empty path for a location it cannot determine, so this becomes an error that
    // names `what`.
    if (path.isEmpty())
        throw std::runtime_error(std::string("The ") + what + " folder is not available");
    return path;
}

} // namespace

std::string LinuxKnownFolders::documentsFolder()
{
    const QString path = writableLocation(QStandardPaths::DocumentsLocation, "Documents");
    // mkpath also succeeds when the folder already exists, so only a failed creation throws.
    if (!QDir().mkpath(path))
        throw std::runtime_error("Cannot create the Documents folder " + path.toStdString());
    return path.toStdString();
}

std::string LinuxKnownFolders::applicationCacheFolder()
{
    return (writableLocation(QStandardPaths::GenericCacheLocation, "cache") + QLatin1Char('/') + kApplicationFolderName)
        .toStdString();
}

std::string LinuxKnownFolders::applicationSupportFolder()
{
    return (writableLocation(QStandardPaths::GenericDataLocation, "data") + QLatin1Char('/') + kApplicationFolderName)
        .toStdString();
}

} // namespace platform
