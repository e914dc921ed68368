#pragma once

#include "platform/RunAtLogon.h"

namespace platform {

// Start at logon through an XDG autostart entry,
// `<XDG config home>/autostart/tamso_dozi.desktop`. The administrator is the
// effective user id 0.
class LinuxRunAtLogon : public RunAtLogon
{
public:
    bool isRunningAsAdmin() override;
    // True when the entry exists and has a non-empty Exec key.
    bool isRegistered() override;
    // Writes the entry atomically, creating the autostart folder if needed.
    void registerExecutable(const std::string &executablePath) override;

    // Where the entry lives, from the environment at the time of the call.
    static std::string autostartEntryPath();
    // `path` as one Exec argument: quoted when it holds reserved characters,
    // with the escapes a desktop entry's string value needs.
    static std::string execValue(const std::string &path);
};

} // namespace platform
