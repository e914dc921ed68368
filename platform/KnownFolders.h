#pragma once

#include <string>

namespace platform {

// The current user's well-known folders, as UTF-8 paths in the operating
// system's own form. Each call throws std::runtime_error when the folder
// cannot be obtained.
class KnownFolders
{
public:
    virtual ~KnownFolders() = default;
    virtual std::string documentsFolder() = 0;
    // Per-user application cache folder (the default installation folder).
    virtual std::string applicationCacheFolder() = 0;
    // Per-user application support folder (legacy pointer location).
    virtual std::string applicationSupportFolder() = 0;
};

} // namespace platform
