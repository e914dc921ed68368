/*
 * Reports facts about the running Linux process. The executable path comes from resolving the
 * /proc/self/exe link and the id from getpid. The product version is a macro that the build must
 * define, or compilation stops.
 */
#include "platform/linux/LinuxProcessInfo.h"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#ifndef TAMSO_PRODUCT_VERSION
#error "TAMSO_PRODUCT_VERSION must be defined by the build"
#endif

namespace platform {

std::string LinuxProcessInfo::executablePath()
{
    std::error_code error;
    // The error_code overload reports failure without throwing, so the message below can carry the
    // system's reason.
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw std::runtime_error("Cannot read the executable path: " + error.message());
    return path.string();
}

std::string LinuxProcessInfo::productVersion()
{
    return TAMSO_PRODUCT_VERSION;
}

std::int64_t LinuxProcessInfo::processId()
{
    return static_cast<std::int64_t>(::getpid());
}

} // namespace platform
