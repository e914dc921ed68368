#pragma once

#include "platform/RunAtLogon.h"

namespace platform {

// The per-user Run key of the registry, value "TamsoDozi" (created with the
// key when missing). A plain or expandable non-empty text counts as a
// registration. The administrator probe opens the machine-wide Run key with
// all access rights.
class WindowsRunAtLogon : public RunAtLogon
{
public:
    bool isRunningAsAdmin() override;
    bool isRegistered() override;
    void registerExecutable(const std::string &executablePath) override;
};

} // namespace platform
