/*
 * Builds the Linux set of services, each object owned by the returned struct.
 */
#include "platform/linux/LinuxPlatform.h"

#include "platform/linux/LinuxKnownFolders.h"
#include "platform/linux/LinuxPortOwners.h"
#include "platform/linux/LinuxProcessInfo.h"
#include "platform/linux/LinuxRunAtLogon.h"
#include "platform/linux/LinuxSecretStore.h"

namespace platform {

std::unique_ptr<PlatformServices> createLinuxPlatformServices()
{
    auto services = std::make_unique<PlatformServices>();
    services->knownFolders = std::make_unique<LinuxKnownFolders>();
    services->processInfo = std::make_unique<LinuxProcessInfo>();
    services->runAtLogon = std::make_unique<LinuxRunAtLogon>();
    services->portOwners = std::make_unique<LinuxPortOwners>();
    // The store is built last because its path, "secure_store" under the support folder, comes
    // from the known-folders object made above; if that call throws, the error leaves this
    // function.
    services->secretStore =
        std::make_unique<LinuxSecretStore>(services->knownFolders->applicationSupportFolder() + "/secure_store");
    return services;
}

} // namespace platform
