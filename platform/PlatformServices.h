#pragma once

#include "platform/KnownFolders.h"
#include "platform/PortOwners.h"
#include "platform/ProcessInfo.h"
#include "platform/RunAtLogon.h"
#include "platform/SecretStore.h"

#include <memory>

namespace platform {

// One implementation of every facility, for the operating system in use.
struct PlatformServices
{
    std::unique_ptr<KnownFolders> knownFolders;
    std::unique_ptr<ProcessInfo> processInfo;
    std::unique_ptr<RunAtLogon> runAtLogon;
    std::unique_ptr<SecretStore> secretStore;
    std::unique_ptr<PortOwners> portOwners;
};

// The only place that chooses by operating system.
std::unique_ptr<PlatformServices> createPlatformServices();

} // namespace platform
