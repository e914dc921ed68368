/*
 * Reads the version from the platform's process info, treating missing services or a throw as
 * empty, and drops everything from the first "+" on; a text without "+" stays whole.
 */
#include "common/ProgramVersion.h"

#include "platform/PlatformServices.h"

#include <stdexcept>

QString productVersionText(const platform::PlatformServices *platform)
{
    try {
        if (platform && platform->processInfo)
            return QString::fromStdString(platform->processInfo->productVersion());
    } catch (const std::exception &) {
    }
    return {};
}

QString programVersion(const platform::PlatformServices *platform)
{
    return productVersionText(platform).section(QLatin1Char('+'), 0, 0);
}
