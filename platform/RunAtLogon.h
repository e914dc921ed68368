#pragma once

#include <string>

namespace platform {

// Start-at-logon registration and the administrator probe.
class RunAtLogon
{
public:
    virtual ~RunAtLogon() = default;
    // True when the process has administrator rights. Never throws.
    virtual bool isRunningAsAdmin() = 0;
    // True when a non-empty registration exists (its target is not compared). Never throws.
    virtual bool isRegistered() = 0;
    // Registers `executablePath` to start at logon, replacing any earlier entry.
    // Throws std::runtime_error with the reason on failure.
    virtual void registerExecutable(const std::string &executablePath) = 0;
};

} // namespace platform
