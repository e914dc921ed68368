#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The process that listens on a TCP port.
struct PortOwner
{
    std::string program; // the image's file name, "postgres.exe" or "postgres"
    std::int64_t pid = 0;
    bool operator==(const PortOwner &) const = default;
};

// Who holds a local TCP port, so that an operator told "port in use" also
// learns by whom.
class PortOwners
{
public:
    virtual ~PortOwners() = default;
    // The process listening on `port` on any local address, IPv4 or IPv6;
    // nothing when no listener is found or the system does not say whose it is
    // (no rights to look, the listener gone meanwhile). Never throws.
    virtual std::optional<PortOwner> listenerOf(std::uint16_t port) const = 0;
};

} // namespace platform
