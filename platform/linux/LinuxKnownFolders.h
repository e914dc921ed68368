#pragma once

#include "platform/KnownFolders.h"

namespace platform {

// XDG folders of the current user. The Documents folder is created when it is
// missing, so a fresh account can start; the other two are only named.
class LinuxKnownFolders : public KnownFolders
{
public:
    // The XDG documents folder, `$HOME/Documents` when none is configured.
    std::string documentsFolder() override;
    // `<XDG cache home>/TamsoDozi`.
    std::string applicationCacheFolder() override;
    // `<XDG data home>/TamsoDozi`.
    std::string applicationSupportFolder() override;
};

} // namespace platform
