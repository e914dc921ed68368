/*
 * Builds the Windows set of platform services, one implementation per service, owned by the
 * returned object.
 */
#include "platform/windows/WindowsPlatform.h"

#include "platform/windows/WindowsKnownFolders.h"
#include "platform/windows/WindowsPortOwners.h"
#include "platform/windows/WindowsProcessInfo.h"
#include "platform/windows/WindowsRunAtLogon.h"
#include "platform/windows/WindowsSecretStore.h"

namespace platform {

std::unique_ptr<PlatformServices> createWindowsPlatformServices()
{
    auto services = std::make_unique<PlatformServices>();
    auto knownFolders = std::make_unique<WindowsKnownFolders>();
    // The secret store's folder is read from the known-folders object before that object is moved
    // into services. In the opposite order, this call would go through a moved-from pointer.
    services->secretStore =
        std::make_unique<WindowsSecretStore>(knownFolders->applicationSupportFolder() + "\\secure_store");
    services->knownFolders = std::move(knownFolders);
    services->processInfo = std::make_unique<WindowsProcessInfo>();
    services->runAtLogon = std::make_unique<WindowsRunAtLogon>();
    services->portOwners = std::make_unique<WindowsPortOwners>();
    return services;
}

} // namespace platform
