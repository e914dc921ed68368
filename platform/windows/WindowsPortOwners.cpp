#include "platform/windows/WindowsPortOwners.h"

// Before windows.h (WindowsText.h), which would bring the older winsock.h.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/windows/WindowsText.h"

#include <iphlpapi.h>

#include <vector>

namespace platform {

namespace {

// The listener table of one address family, or empty when the system does
// not give it.
std::vector<unsigned char> listenerTable(ULONG family)
{
    std::vector<unsigned char> buffer;
    DWORD size = 0;
    // The table may grow between asking for its size and reading it.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD result = GetExtendedTcpTable(buffer.empty() ? nullptr : buffer.data(), &size, FALSE, family,
                                                 TCP_TABLE_OWNER_PID_LISTENER, 0);
        if (result == NO_ERROR)
            return buffer.size() >= sizeof(DWORD) ? buffer : std::vector<unsigned char>();
        if (result != ERROR_INSUFFICIENT_BUFFER)
            return {};
        buffer.assign(size, 0);
    }
    return {};
}

template <typename Table>
void appendListeners(const std::vector<unsigned char> &buffer, std::vector<WindowsPortOwners::Listener> &listeners)
{
    if (buffer.size() < sizeof(DWORD))
        return;
    const auto *table = reinterpret_cast<const Table *>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i)
        listeners.push_back({ntohs(static_cast<u_short>(table->table[i].dwLocalPort)), table->table[i].dwOwningPid});
}

} // namespace

std::vector<WindowsPortOwners::Listener> WindowsPortOwners::listeners()
{
    std::vector<Listener> found;
    appendListeners<MIB_TCPTABLE_OWNER_PID>(listenerTable(AF_INET), found);
    appendListeners<MIB_TCP6TABLE_OWNER_PID>(listenerTable(AF_INET6), found);
    return found;
}

std::string WindowsPortOwners::imageNameOf(std::uint32_t pid)
{
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return {};
    std::wstring path(32768, L'\0');
    DWORD length = static_cast<DWORD>(path.size());
    const BOOL ok = QueryFullProcessImageNameW(process, 0, path.data(), &length);
    CloseHandle(process);
    if (!ok)
        return {};
    path.resize(length);
    const std::size_t separator = path.find_last_of(L"\\/");
    return toUtf8(separator == std::wstring::npos ? path : path.substr(separator + 1));
}

std::optional<PortOwner> WindowsPortOwners::listenerOf(std::uint16_t port) const
{
    try {
        for (const Listener &listener : listeners()) {
            // Id 0 names no process: the table does not say whose it is.
            if (listener.port != port || listener.pid == 0)
                continue;
            const std::string image = imageNameOf(listener.pid);
            if (image.empty())
                return std::nullopt;
            return PortOwner{image, static_cast<std::int64_t>(listener.pid)};
        }
        return std::nullopt;
    } catch (const std::exception &) {
        return std::nullopt; // memory or an unconvertible name: no owner to tell
    }
}

} // namespace platform
