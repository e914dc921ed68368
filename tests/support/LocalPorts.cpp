#include "support/LocalPorts.h"

#include <QFile>
#include <QHostAddress>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <random>

namespace test_support {

namespace {

constexpr int kLowestPort = 10000;
constexpr int kAttempts = 200;

// The first port the system hands to sockets bound to port 0.
int firstAutomaticPort()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        bool isNumber = false;
        const int first =
            QString::fromLatin1(range.readAll()).simplified().section(QLatin1Char(' '), 0, 0).toInt(&isNumber);
        if (isNumber)
            return first;
    }
    return 32768;
}

// A UDP socket bound to `port`, which keeps it from every other caller of
// freeLocalPort; -1 when another process keeps it already.
int keepFromOthers(int port)
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

bool canListen(const QHostAddress &address, int port)
{
    QTcpServer server;
    return server.listen(address, static_cast<quint16>(port));
}

// Nothing listens on `port`, as the tool's port check asks it.
bool tcpFree(int port)
{
    return canListen(QHostAddress::LocalHost, port) && canListen(QHostAddress::AnyIPv4, port);
}

} // namespace

HeldPort::HeldPort()
{
    m_server.listen(QHostAddress::LocalHost, 0);
}

int freeLocalPort()
{
    static std::mutex handingOut;
    const std::lock_guard lock(handingOut);
    static std::mt19937 random{std::random_device{}()};
    const int below = firstAutomaticPort();
    // A system whose automatic ports start low leaves no room below them: any
    // port will do then, still kept from other tests.
    const int first = below - 1 > kLowestPort ? kLowestPort : 1024;
    const int last = below - 1 > kLowestPort ? below - 1 : 65535;
    std::uniform_int_distribution<int> pick(first, last);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int port = pick(random);
        const int keeper = keepFromOthers(port);
        if (keeper < 0)
            continue;
        if (tcpFree(port))
            return port; // the keeper stays open until the process ends
        ::close(keeper);
    }
    return 0;
}

} // namespace test_support
