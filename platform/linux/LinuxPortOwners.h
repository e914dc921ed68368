#pragma once

#include "platform/PortOwners.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Reads the kernel's socket tables (/proc/net/tcp and tcp6) for the listening
// socket's inode, then each process's open files (/proc/<pid>/fd) for the
// one that holds it. Processes of other users are found only with the rights
// to read their open files.
class LinuxPortOwners : public PortOwners
{
public:
    // `procRoot` is "/proc" but for tests.
    explicit LinuxPortOwners(std::string procRoot = "/proc");
    std::optional<PortOwner> listenerOf(std::uint16_t port) const override;

    // The inodes of the sockets listening on `port` in one socket table's text.
    static std::vector<std::string> listeningInodes(std::string_view table, std::uint16_t port);

private:
    std::optional<std::int64_t> pidHolding(const std::vector<std::string> &inodes) const;
    std::string programOf(std::int64_t pid) const;

    std::string m_procRoot;
};

} // namespace platform
