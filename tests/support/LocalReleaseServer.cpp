/*
 * Starts the testbed release server with "--port 0" and a request log in a private temporary
 * folder. It takes the server's port from the first line the server prints and builds every
 * address from that port. requestedPaths reads back the log the server writes, and the destructor
 * kills the process.
 */
#include "support/LocalReleaseServer.h"

#include <QDir>
#include <QFile>

namespace test_support {

namespace {

QString requestLogPath(const QTemporaryDir &folder)
{
    return folder.filePath(QStringLiteral("requests.log"));
}

} // namespace

LocalReleaseServer::LocalReleaseServer()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(
        QDir(QStringLiteral(TAMSO_TESTBED_BIN_DIR)).filePath(QStringLiteral("tamso_release_server")),
        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--request-log"), requestLogPath(m_folder)});
    // On either timeout the constructor returns with m_port still 0, so isRunning() is false.
    if (!m_process.waitForStarted(30000))
        return;
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(30000))
            return;
    }
    // A first line that is not a number also gives 0, read the same way as a failure.
    m_port = m_process.readLine().trimmed().toInt();
}

LocalReleaseServer::~LocalReleaseServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        // Waiting after kill lets the process end before the object and its temporary folder go.
        m_process.kill();
        m_process.waitForFinished(30000);
    }
}

QString LocalReleaseServer::baseUrl(const QString &mode) const
{
    QString url = QStringLiteral("http://127.0.0.1:%1").arg(m_port);
    if (!mode.isEmpty())
        url += QLatin1Char('/') + mode;
    return url;
}

QString LocalReleaseServer::packageUrl(const QString &version, const QString &mode) const
{
    return QStringLiteral("%1/windows/tamso-bus-cli/tamso-bus-cli_%2.zip").arg(baseUrl(mode), version);
}

QStringList LocalReleaseServer::requestedPaths() const
{
    QFile log(requestLogPath(m_folder));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops the empty piece after the final line end, and any blank lines too.
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString LocalReleaseServer::absoluteEntryPath()
{
    return QStringLiteral("/tmp/tamso-release-server-absolute-entry.txt");
}

} // namespace test_support
