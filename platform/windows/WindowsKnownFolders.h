#pragma once

#include "platform/KnownFolders.h"

namespace platform {

// The shell's known folders of the current user.
class WindowsKnownFolders : public KnownFolders
{
public:
    // FOLDERID_Documents, created when missing.
    std::string documentsFolder() override;
    // FOLDERID_LocalAppData\TamsoDozi.
    std::string applicationCacheFolder() override;
    // FOLDERID_RoamingAppData\TamsoDozi.
    std::string applicationSupportFolder() override;
};

} // namespace platform
