/*
 * Chooses the services at compile time: Windows builds get the Windows set, every other build gets
 * the Linux set.
 */
#include "platform/PlatformServices.h"

#ifdef _WIN32
#include "platform/windows/WindowsPlatform.h"
#else
#include "platform/linux/LinuxPlatform.h"
#endif

namespace platform {

std::unique_ptr<PlatformServices> createPlatformServices()
{
#ifdef _WIN32
    return createWindowsPlatformServices();
#else
    return createLinuxPlatformServices();
#endif
}

} // namespace platform
