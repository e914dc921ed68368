#include "common/DocumentsFile.h"

#include "bindings/AppBindings.h"
#include "platform/PlatformServices.h"

#include <stdexcept>

QString documentsFilePath(platform::KnownFolders *folders, const QString &fileName)
{
    if (!folders) {
        platform::PlatformServices *services = AppBindings::instance().platform;
        if (!services || !services->knownFolders)
            throw std::runtime_error("The platform services are not installed");
        folders = services->knownFolders.get();
    }
    return QString::fromStdString(folders->documentsFolder()) + QLatin1Char('/') + fileName;
}
