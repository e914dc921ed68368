// A local stand-in for the vendor's release repository: serves tool packages
// built from the tool simulator at
// "/windows/tamso-bus-cli/tamso-bus-cli_{version}.zip" on 127.0.0.1, and can
// misbehave in the ways a real server or network does. See testbed/README.md.
#include "zip/ZipPackageWriter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

using testbed::ZipPackageEntry;

namespace {

// How a request is answered; chosen by a first path segment naming it, else
// by --mode.
const QStringList kModes{QStringLiteral("normal"),    QStringLiteral("not-found"), QStringLiteral("redirect"),
                         QStringLiteral("truncated"), QStringLiteral("slow"),      QStringLiteral("no-length"),
                         QStringLiteral("hostile"),   QStringLiteral("empty"),     QStringLiteral("not-a-zip"),
                         QStringLiteral("no-tool"),   QStringLiteral("stall"),     QStringLiteral("large")};
// "status-{NNN}": that HTTP status, with its reason phrase and no body.
const QRegularExpression kStatusMode(QStringLiteral("^status-([1-5][0-9][0-9])$"));

// A segment is a mode when it is listed in kModes or matches status-NNN with a first digit from 1
// to 5. So "status-503" counts, while "status-600" and "status-50" do not. main uses the same test
// to check --mode.
bool isMode(const QString &segment)
{
    return kModes.contains(segment) || kStatusMode.match(segment).hasMatch();
}
// This is everything before the version in a package path. servedVersion needs a path to start
// with it and end in ".zip".
const QString kPackagePrefix = QStringLiteral("/windows/tamso-bus-cli/tamso-bus-cli_");

// The payload that makes the "large" package about 50 MB.
constexpr qsizetype kLargePayloadBytes = 50 * 1024 * 1024;

// In slow mode the body goes out in this many chunks, one every kSlowChunkPauseMs. A whole answer
// therefore takes about 20 × 30 ms = 600 ms, whatever the package size.
constexpr int kSlowChunks = 20;
constexpr int kSlowChunkPauseMs = 30;

// conf/public.toml of a freshly unpacked tool package: the tool's defaults,
// with the core service on `corePort` (12345 unless the server is told).
QByteArray defaultPublicToml(int corePort)
{
    // The port is written twice, as tamso_core.port and inside app_url, so both follow
    // --core-port.
    const QByteArray port = QByteArray::number(corePort);
    return "[postgres]\n"
           "dbport = 5550\n"
           "\n"
           "[mosquitto]\n"
           "port = 2220\n"
           "\n"
           "[tamso_core]\n"
           "port = " + port + "\n"
           "mqtt_port = 2220\n"
           "mqtt_mask_port = 2220\n"
           "app_url = \"http://localhost:" + port + "\"\n";
}

// The hostile package's absolute entry, at a place a test can look at.
const QString kAbsoluteEntry = QStringLiteral("/tmp/tamso-release-server-absolute-entry.txt");

// Holds what parse makes of a request path: the mode to answer with, and the path that
// servedVersion checks.
struct Request
{
    QString mode;
    QString packagePath; // the path without a mode segment
};

class ReleaseServer
{
public:
    // Nothing listens until listen() is called. Packages are built later, on the first request
    // that needs each one.
    ReleaseServer(QString toolPath, QStringList versions, QString defaultMode, QString requestLogPath, int corePort)
        : m_toolPath(std::move(toolPath))
        , m_versions(std::move(versions))
        , m_defaultMode(std::move(defaultMode))
        , m_requestLogPath(std::move(requestLogPath))
        , m_corePort(corePort)
    {
        // One newConnection signal can stand for several waiting sockets, so the loop takes them
        // all until nextPendingConnection returns null.
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                accept(socket);
        });
    }

    // Binds only the loopback address. Port 0 lets the system pick a free port, which port() then
    // reports.
    bool listen(quint16 port) { return m_server.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

private:
    void accept(QTcpSocket *socket)
    {
        // Each socket deletes itself once the peer or finish() closes it, so the server keeps no
        // list of sockets.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A request can arrive over several reads. This buffer, shared by the handler's copies,
        // gathers them until the blank line that ends the headers.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            // Waits for the end of the headers, then answers each connection once. Bytes arriving
            // after the answer are appended but never parsed again.
            if (end < 0 || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            // Only the path of the request line is used, whatever the method. "GET /x HTTP/1.1"
            // splits into three parts and the path is "/x". A line with no space gives an empty
            // path, which ends as a 404.
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            answer(socket, requestLine.size() >= 2 ? QString::fromUtf8(requestLine[1]) : QString());
        });
    }

    void logRequest(const QString &path)
    {
        // Without --request-log nothing is written. Otherwise the file is opened per request and
        // gets the raw path, mode segment included.
        if (m_requestLogPath.isEmpty())
            return;
        QFile log(m_requestLogPath);
        if (log.open(QIODevice::Append))
            log.write(path.toUtf8() + '\n');
    }

    Request parse(const QString &path) const
    {
        // For "/slow/windows/tamso-bus-cli/tamso-bus-cli_1.0.1.zip" the second slash is at 5, the
        // first segment is "slow" and the package path starts at "/windows". A first segment that
        // is no mode, or a one-segment path, leaves the whole path to --mode.
        const qsizetype secondSlash = path.indexOf(QLatin1Char('/'), 1);
        const QString first = path.mid(1, secondSlash < 0 ? -1 : secondSlash - 1);
        if (secondSlash > 0 && isMode(first))
            return {first, path.mid(secondSlash)};
        return {m_defaultMode, path};
    }

    // The version a package path asks for, when it is one this server serves.
    std::optional<QString> servedVersion(const QString &packagePath) const
    {
        if (!packagePath.startsWith(kPackagePrefix) || !packagePath.endsWith(QLatin1String(".zip")))
            return std::nullopt;
        // Cuts off the prefix and the four characters of ".zip", so the example path gives
        // "1.0.1". That must equal one of --versions exactly.
        const QString version = packagePath.mid(kPackagePrefix.size()).chopped(4);
        if (!m_versions.contains(version))
            return std::nullopt;
        return version;
    }

    // The package of `version` as `mode` serves it (the hostile one, the one
    // without the tool, the large one, or the normal one).
    QByteArray package(const QString &version, const QString &mode)
    {
        const bool hostile = mode == QLatin1String("hostile");
        const bool withTool = mode != QLatin1String("no-tool");
        const bool large = mode == QLatin1String("large");
        // Only hostile, no-tool and large change the archive, so every other mode shares a
        // version's "normal" entry. For example, slow and truncated for 1.0.1 both read
        // "1.0.1/normal".
        const QString key =
            version + QLatin1Char('/') + (hostile || !withTool || large ? mode : QStringLiteral("normal"));
        // Packages are built once and kept for the life of the process. If buildPackage throws,
        // nothing is inserted, so the next request tries again.
        if (!m_packages.contains(key))
            m_packages.insert(key, buildPackage(version, hostile, withTool, large));
        return m_packages.value(key);
    }

    // Bytes that do not compress, the same on every run.
    static QByteArray incompressibleBytes(qsizetype size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        // A fixed seed and a fixed xorshift step give the same bytes on each run. Each byte is the
        // top eight bits of the state after one step.
        quint64 state = 0x9E3779B97F4A7C15ULL;
        for (qsizetype i = 0; i < size; ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            bytes[i] = static_cast<char>(state >> 56);
        }
        return bytes;
    }

    QByteArray buildPackage(const QString &version, bool hostile, bool withTool, bool large) const
    {
        QList<ZipPackageEntry> entries{
            ZipPackageEntry::file(QStringLiteral("release.txt"), "tamso-bus-cli " + version.toUtf8() + '\n'),
            // The tool ships its stack configuration with the defaults.
            ZipPackageEntry::folder(QStringLiteral("conf/")),
            ZipPackageEntry::file(QStringLiteral("conf/public.toml"), defaultPublicToml(m_corePort)),
        };
        // The tool is read from disk at each build, which the cache limits to once per key. An
        // unreadable tool throws, and answer turns that into a 500.
        if (withTool) {
            QFile tool(m_toolPath);
            if (!tool.open(QIODevice::ReadOnly))
                throw std::runtime_error("Cannot read the tool " + m_toolPath.toStdString());
            // Prepended so the executable is the first entry, stored with mode 0755.
            entries.prepend(ZipPackageEntry::file(QStringLiteral("tamso_cli.exe"), tool.readAll(), 0755));
        }
        // Adds entries whose names lead outside the folder they are unpacked into: parent steps, a
        // backslash, an absolute path, a drive letter, a link to "../.." and a file under that
        // link. These sit beside entries that stay inside, under safe/.
        if (hostile) {
            entries << ZipPackageEntry::file(QStringLiteral("../escaped-parent.txt"), "escaped\n")
                    << ZipPackageEntry::file(QStringLiteral("nested/../../escaped-nested.txt"), "escaped\n")
                    << ZipPackageEntry::file(QStringLiteral("..\\escaped-backslash.txt"), "escaped\n")
                    << ZipPackageEntry::file(kAbsoluteEntry, "escaped\n")
                    << ZipPackageEntry::file(QStringLiteral("C:/escaped-drive.txt"), "escaped\n")
                    << ZipPackageEntry::symbolicLink(QStringLiteral("link"), "../..")
                    << ZipPackageEntry::file(QStringLiteral("link/through-link-entry.txt"), "inside\n")
                    << ZipPackageEntry::file(QStringLiteral("linked/through-existing-link.txt"), "escaped\n")
                    << ZipPackageEntry::folder(QStringLiteral("safe/"))
                    << ZipPackageEntry::file(QStringLiteral("safe/inside.txt"), "inside\n");
        }
        // Adds about 50 MB beside the normal entries. The bytes are generated per build, which the
        // cache keeps to once per version.
        if (large) {
            // Stored as it is: deflating random bytes gains nothing.
            entries << ZipPackageEntry::storedFile(QStringLiteral("data/payload.bin"),
                                                   incompressibleBytes(kLargePayloadBytes));
        }
        return testbed::buildZipArchive(entries);
    }

    static QByteArray reasonPhrase(int status)
    {
        static const QHash<int, QByteArray> phrases{
            {400, "Bad Request"},  {401, "Unauthorized"},     {403, "Forbidden"},
            {404, "Not Found"},    {407, "Proxy Authentication Required"},
            {418, "I'm a teapot"}, {500, "Internal Server Error"}, {503, "Service Unavailable"},
        };
        // Codes missing from the table get a generic phrase; for example, 502 gives "Status 502".
        return phrases.value(status, "Status " + QByteArray::number(status));
    }

    static QByteArray head(int status, const QByteArray &reason, const QList<QByteArray> &headers)
    {
        QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
        for (const QByteArray &header : headers)
            text += header + "\r\n";
        // Every answer tells the client the connection will close, since each connection serves
        // one request.
        return text + "Connection: close\r\n\r\n";
    }

    static void finish(QTcpSocket *socket, const QByteArray &bytes)
    {
        socket->write(bytes);
        // disconnectFromHost closes only after the written bytes have gone out, so the whole
        // answer reaches the client first.
        socket->disconnectFromHost();
    }

    void answer(QTcpSocket *socket, const QString &path)
    {
        logRequest(path);
        const Request request = parse(path);
        const std::optional<QString> version = servedVersion(request.packagePath);
        // An unknown package path gets a 404 before any mode is looked at. Redirect, status and
        // the failing modes therefore act only on a served version.
        if (!version || request.mode == QLatin1String("not-found")) {
            finish(socket, head(404, "Not Found", {"Content-Length: 0"}));
            return;
        }
        if (request.mode == QLatin1String("redirect")) {
            // The Location is the path without its mode segment. Following
            // "/redirect/windows/…/tamso-bus-cli_1.0.1.zip" asks for
            // "/windows/…/tamso-bus-cli_1.0.1.zip" and gets the --mode answer.
            finish(socket, head(302, "Found", {"Location: " + request.packagePath.toUtf8(), "Content-Length: 0"}));
            return;
        }
        if (const QRegularExpressionMatch status = kStatusMode.match(request.mode); status.hasMatch()) {
            // The pattern allows only three digits from 100 to 599, so toInt succeeds here.
            const int code = status.captured(1).toInt();
            finish(socket, head(code, reasonPhrase(code), {"Content-Length: 0"}));
            return;
        }
        if (request.mode == QLatin1String("empty")) {
            finish(socket, head(200, "OK", {"Content-Type: application/zip", "Content-Length: 0"}));
            return;
        }
        if (request.mode == QLatin1String("stall")) {
            // The start of a body, then nothing more on an open connection; no
            // package is built, so the stall begins at once.
            socket->write(head(200, "OK", {"Content-Type: application/zip", "Content-Length: 1048576"}) +
                          QByteArray(4096, 'P'));
            // The socket stays open until the client gives up, and the disconnected handler then
            // frees it.
            return;
        }
        if (request.mode == QLatin1String("not-a-zip")) {
            const QByteArray page = "<html><body>Not a package</body></html>\n";
            // A well-formed 200 with a zip content type but an HTML body, so only checking the
            // bytes themselves reveals it.
            finish(socket, head(200, "OK", {"Content-Type: application/zip",
                                            "Content-Length: " + QByteArray::number(page.size())}) +
                               page);
            return;
        }
        QByteArray body;
        try {
            body = package(*version, request.mode);
        } catch (const std::exception &error) {
            const QByteArray reason(error.what());
            finish(socket,
                   head(500, "Internal Server Error", {"Content-Length: " + QByteArray::number(reason.size())}) +
                       reason);
            return;
        }
        const QByteArray type = "Content-Type: application/zip";
        const QByteArray length = "Content-Length: " + QByteArray::number(body.size());
        // Without Content-Length, the client can find the end of the body only by the close.
        if (request.mode == QLatin1String("no-length")) {
            finish(socket, head(200, "OK", {type}) + body);
        } else if (request.mode == QLatin1String("truncated")) {
            // Content-Length promises the whole body, but only the first half is sent before the
            // close. For a 1000-byte package the header says 1000 and 500 bytes arrive.
            finish(socket, head(200, "OK", {type, length}) + body.left(body.size() / 2));

        } else if (request.mode == QLatin1String("slow")) {
            // The head goes out at once and the body follows in timed chunks. sendSlowly closes
            // the connection, not this branch.
            socket->write(head(200, "OK", {type, length}));
            sendSlowly(socket, body);
        } else {
            finish(socket, head(200, "OK", {type, length}) + body);
        }
    }

    // The body in equal chunks with pauses, so a client sees its progress.
    static void sendSlowly(QTcpSocket *socket, const QByteArray &body)
    {
        // The timer is a child of the socket and the lambda's context is the socket, so no tick
        // runs after the socket is gone.
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        // Adding one keeps the count at kSlowChunks. A 1000-byte body gives chunks of 51: 19 ticks
        // send 969 bytes and the 20th sends the last 31.
        const qsizetype chunk = body.size() / kSlowChunks + 1;
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent, chunk] {
            socket->write(body.mid(*sent, chunk));
            *sent += chunk;
            if (*sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(kSlowChunkPauseMs);
    }

    QTcpServer m_server;
    QString m_toolPath;
    QStringList m_versions;
    QString m_defaultMode;
    QString m_requestLogPath;
    int m_corePort;
    // Built packages keyed by "version/variant", as package() forms them; nothing removes an
    // entry.
    QHash<QString, QByteArray> m_packages;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local release repository for tool packages"));
    parser.addHelpOption();
    // Port 0 is the default, so without --port the system picks one and the printed line reports
    // it.
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: a free one)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption toolOption(
        QStringLiteral("tool"), QStringLiteral("The tool put into every package (default: tamso_cli.exe beside this)."),
        QStringLiteral("path"), QCoreApplication::applicationDirPath() + QStringLiteral("/tamso_cli.exe"));
    const QCommandLineOption versionsOption(QStringLiteral("versions"),
                                            QStringLiteral("Package versions served, comma-separated."),
                                            QStringLiteral("list"), QStringLiteral("0.5.5,1.0.1"));
    const QCommandLineOption modeOption(QStringLiteral("mode"),
                                        QStringLiteral("Answer for paths without a mode segment: ") +
                                            kModes.join(QStringLiteral(", ")) + QStringLiteral(", status-NNN"),
                                        QStringLiteral("mode"), QStringLiteral("normal"));
    const QCommandLineOption requestLogOption(QStringLiteral("request-log"),
                                              QStringLiteral("File that receives each requested path, one a line."),
                                              QStringLiteral("file"));
    // A stack beside another on one machine needs its core service elsewhere.
    const QCommandLineOption corePortOption(QStringLiteral("core-port"),
                                            QStringLiteral("The core service port in the packages' public.toml."),
                                            QStringLiteral("port"), QStringLiteral("12345"));
    parser.addOptions({portOption, toolOption, versionsOption, modeOption, requestLogOption, corePortOption});
    parser.process(app);

    bool portIsNumber = false;
    const uint port = parser.value(portOption).toUInt(&portIsNumber);
    const QString mode = parser.value(modeOption);
    bool corePortIsNumber = false;
    const uint corePort = parser.value(corePortOption).toUInt(&corePortIsNumber);
    // Bad input prints the help and exits with 2 before anything listens. A listen port of 0 is
    // allowed, but a core port of 0 is refused.
    if (!portIsNumber || port > 65535 || !isMode(mode) || !corePortIsNumber || corePort < 1 || corePort > 65535) {
        std::fprintf(stderr, "%s", qPrintable(parser.helpText()));
        return 2;
    }
    ReleaseServer server(parser.value(toolOption), parser.value(versionsOption).split(QLatin1Char(',')), mode,
                         parser.value(requestLogOption), static_cast<int>(corePort));
    // A port already in use fails here with exit code 1 and the system's reason.
    if (!server.listen(static_cast<quint16>(port))) {
        std::fprintf(stderr, "Cannot listen on 127.0.0.1:%u: %s\n", port, qPrintable(server.errorString()));
        return 1;
    }
    // The first line tells the starter where to connect.
    std::printf("%u\n", static_cast<unsigned>(server.port()));
    // Flushed at once, because output to a pipe is buffered and the starter waits for this line.
    std::fflush(stdout);
    // Runs the event loop; nothing in this program quits it.
    return app.exec();
}
