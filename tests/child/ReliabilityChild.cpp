// A child process over the core library that the reliability tests start,
// kill with SIGKILL in the middle of its work, or run under a file-size limit
// that stands in for a full disk.
//
//   reliability_child store-writes <store folder>
//       saves values into the secure store without end ("ready" after the first)
//   reliability_child extract-repeatedly <zip file> <target folder>
//       unpacks the package over the target without end ("ready" after the first)
//   reliability_child extract-with-size-limit <zip file> <target folder> <bytes>
//       unpacks once with no file allowed to grow past <bytes>; prints
//       "unpacked" or the failure text
//   reliability_child listen <ipv4|ipv6>
//       listens on a free loopback port, prints its number and waits to be killed
#include "common/AppException.h"
#include "home/data/bus_cli/ZipExtraction.h"
#include "platform/linux/LinuxSecretStore.h"

#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    std::fputs(line.toUtf8().append('\n').constData(), stdout);
    std::fflush(stdout);
}

QByteArray readFile(const char *path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("cannot read %1").arg(file.fileName()));
        std::exit(2);
    }
    return file.readAll();
}

[[noreturn]] void storeWrites(const char *folder)
{
    platform::LinuxSecretStore store(folder);
    for (unsigned long round = 1;; ++round) {
        // Values of changing size, so a torn write would show as a short file.
        const std::string value = std::to_string(round) + ":" + std::string((round % 8) * 4096, 'v');
        store.write("counter", value);
        if (round == 1)
            say(QStringLiteral("ready"));
    }
}

[[noreturn]] void extractRepeatedly(const char *zipPath, const char *target)
{
    const QByteArray archive = readFile(zipPath);
    for (bool first = true;; first = false) {
        extractZipArchive(archive, QString::fromLocal8Bit(target));
        if (first)
            say(QStringLiteral("ready"));
    }
}

int extractWithSizeLimit(const char *zipPath, const char *target, const char *bytes)
{
    const QByteArray archive = readFile(zipPath);
    // Past the limit a write fails with EFBIG, as on a full disk, instead of
    // ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = std::strtoull(bytes, nullptr, 10);
    const rlimit fileSize{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) {
        say(QStringLiteral("cannot limit the file size"));
        return 2;
    }
    try {
        extractZipArchive(archive, QString::fromLocal8Bit(target));
        say(QStringLiteral("unpacked"));
    } catch (const AppException &error) {
        say(error.text());
    }
    return 0;
}

[[noreturn]] void listenOnLoopback(const std::string &family)
{
    const bool ipv6 = family == "ipv6";
    const int listener = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    sockaddr_storage address{};
    socklen_t length = 0;
    if (ipv6) {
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
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        say(QStringLiteral("cannot listen"));
        std::exit(2);
    }
    const in_port_t port = ipv6 ? reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port
                                : reinterpret_cast<sockaddr_in *>(&address)->sin_port;
    say(QString::number(ntohs(port)));
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "store-writes" && argc == 3)
        storeWrites(argv[2]);
    if (mode == "extract-repeatedly" && argc == 4)
        extractRepeatedly(argv[2], argv[3]);
    if (mode == "extract-with-size-limit" && argc == 5)
        return extractWithSizeLimit(argv[2], argv[3], argv[4]);
    if (mode == "listen" && argc == 3)
        listenOnLoopback(argv[2]);
    std::fputs("usage: see the head of ReliabilityChild.cpp\n", stderr);
    return 64;
}
