#pragma once

#include "platform/ProcessInfo.h"

namespace platform {

// The running program as Linux reports it; the version is the build's own.
class LinuxProcessInfo : public ProcessInfo
{
public:
    // The target of /proc/self/exe. Throws std::runtime_error when unreadable.
    std::string executablePath() override;
    std::string productVersion() override;
    std::int64_t processId() override;
};

} // namespace platform
