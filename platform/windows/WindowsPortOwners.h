#pragma once

#include "platform/PortOwners.h"

#include <vector>

namespace platform {

// The system's TCP listener tables (GetExtendedTcpTable, IPv4 and IPv6) for
// the owning process id, then the process's image name. A process the
// program may not open (another user's service without administrator
// rights) is not named, nor is a listener whose table entry names no
// process (id 0).
class WindowsPortOwners : public PortOwners
{
public:
    std::optional<PortOwner> listenerOf(std::uint16_t port) const override;

    struct Listener
    {
        std::uint16_t port = 0;
        std::uint32_t pid = 0; // 0 when the table does not say
    };
    // Every listening TCP socket, IPv4 first; empty when the tables cannot be read.
    static std::vector<Listener> listeners();
    // The file name of the process's image; empty when it cannot be opened.
    static std::string imageNameOf(std::uint32_t pid);
};

} // namespace platform
