// Who holds a TCP port, as the system's listener tables and the process's
// image name tell.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/windows/WindowsPortOwners.h"
#include "WindowsTestSupport.h"

namespace {

// A socket of this process listening on a free loopback port.
class Listener
{
public:
    // The zeroed address leaves the port at 0, so bind takes a free port chosen by the system, and
    // getsockname reads it back. If any step fails, port() stays 0, which the tests assert
    // against.
    explicit Listener(int family)
    {
        WSADATA data{};
        // m_started records whether WSAStartup succeeded, so the destructor calls WSACleanup only
        // to balance a successful start.
        m_started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
        m_socket = socket(family, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_storage address{};
        // Set to the size of the address family's structure below, then passed in and out of
        // getsockname.
        int length = 0;
        if (family == AF_INET6) {
            auto *v6 = reinterpret_cast<sockaddr_in6 *>(&address);
            v6->sin6_family = AF_INET6;
            v6->sin6_addr = in6addr_loopback;
            length = sizeof(sockaddr_in6);
        } else {
            auto *v4 = reinterpret_cast<sockaddr_in *>(&address);
            v4->sin_family = AF_INET;
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof(sockaddr_in);
        }
        if (m_socket == INVALID_SOCKET || bind(m_socket, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            listen(m_socket, 1) != 0 || getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        // ntohs turns the port from network byte order into host order before it is compared with
        // the listener table.
        m_port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port
                                          : reinterpret_cast<sockaddr_in *>(&address)->sin_port);
    }
    ~Listener()
    {
        if (m_socket != INVALID_SOCKET)
            closesocket(m_socket);
        if (m_started)
            WSACleanup();
    }
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    std::uint16_t port() const { return m_port; }

private:
    bool m_started = false;
    SOCKET m_socket = INVALID_SOCKET;
    std::uint16_t m_port = 0;
};

// Keeps only the file name of this program's path. If there is no separator, find_last_of returns
// npos, and npos + 1 wraps to 0, so the whole string is kept.
std::string ownImageName()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring full(path, length);
    return platform::toUtf8(full.substr(full.find_last_of(L"\\/") + 1));
}

// Wine 8 lists listeners with process id 0 (it does not say whose a socket
// is): the two halves of the lookup are checked apart, and the joined one
// either names this process or, with id 0 in the table, nobody.
TEST(WindowsPortOwnersTest, AListeningSocketIsTracedToItsProcessOverIpv4AndIpv6)
{
    using platform::WindowsPortOwners;
    // imageNameOf is checked on its own first, so a failure in the joined lookup below can be told
    // apart from a name mismatch.
    EXPECT_EQ(WindowsPortOwners::imageNameOf(GetCurrentProcessId()), ownImageName());
    for (const int family : {AF_INET, AF_INET6}) {
        SCOPED_TRACE(family == AF_INET ? "IPv4" : "IPv6");
        const Listener listener(family);
        ASSERT_NE(listener.port(), 0);
        std::optional<std::uint32_t> listedPid;
        // Scans every listed row. If several rows carry the port, the pid of the last one is kept.
        for (const WindowsPortOwners::Listener &listed : WindowsPortOwners::listeners())
            if (listed.port == listener.port())
                listedPid = listed.pid;
        ASSERT_TRUE(listedPid.has_value()) << "the listener is in the system's table";
        const std::optional<platform::PortOwner> owner = WindowsPortOwners().listenerOf(listener.port());
        // A table pid of 0 gives the joined lookup no process to name, so it must report no owner.
        if (*listedPid == 0) {
            EXPECT_FALSE(owner.has_value());
            continue;
        }
        EXPECT_EQ(*listedPid, GetCurrentProcessId());
        ASSERT_TRUE(owner.has_value());
        EXPECT_EQ(owner->pid, static_cast<std::int64_t>(GetCurrentProcessId()));
        EXPECT_EQ(owner->program, ownImageName());
    }
}

TEST(WindowsPortOwnersTest, APortNobodyListensOnHasNoOwner)
{
    // The listener is closed at the end of the inner block, so the port was just in use and now
    // has no listener.
    std::uint16_t freed = 0;
    {
        const Listener listener(AF_INET);
        freed = listener.port();
    }
    ASSERT_NE(freed, 0);
    EXPECT_FALSE(platform::WindowsPortOwners().listenerOf(freed).has_value());
}

} // namespace
