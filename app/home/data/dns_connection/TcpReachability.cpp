/*
 * Tests TCP reachability with a ConnectionAttempt. The attempt starts a socket connection from the
 * event loop, and the caller waits for its single finished signal. connectAndClose owns the
 * attempt and throws TextFailure with the socket's error text when the attempt ends in an error.
 */
#include "home/data/dns_connection/TcpReachability.h"

#include "common/AppException.h"

#include <qcoro/qcorosignal.h>

#include <QTcpSocket>

#include <memory>

namespace {

// One attempt; reports its end once through `finished` (empty text: connected).
class ConnectionAttempt : public QObject
{
    Q_OBJECT
public:
    ConnectionAttempt()
    {
        connect(&m_socket, &QTcpSocket::connected, this, [this] { finish(QString()); });
        connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] { finish(m_socket.errorString()); });
    }

    // From the event loop, so the end cannot come before the caller waits.
    void startLater(const QString &host, int port)
    {
        QMetaObject::invokeMethod(
            this, [this, host, port] { m_socket.connectToHost(host, static_cast<quint16>(port)); },
            Qt::QueuedConnection);
    }

signals:
    void finished(const QString &error);

private:
    void finish(const QString &error)
    {
        // Guards against a second report, such as an error that follows the first outcome; only
        // the first outcome is emitted.
        if (m_done)
            return;
        m_done = true;
        m_socket.abort();
        emit finished(error);
    }

    QTcpSocket m_socket;
    bool m_done = false;
};

struct DeleteLater
{
    // deleteLater defers destruction to the event loop, so the attempt is not deleted while its
    // own signal is still being delivered.
    void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace

QCoro::Task<> connectAndClose(QString host, int port)
{
    const std::unique_ptr<ConnectionAttempt, DeleteLater> attempt(new ConnectionAttempt);
    attempt->startLater(host, port);
    ConnectionAttempt *const pending = attempt.get();
    const QString error = co_await qCoro(pending, &ConnectionAttempt::finished);
    // An empty text means connected; any other text is the socket's error string.
    if (!error.isEmpty())
        throw TextFailure(error);
}

#include "TcpReachability.moc"
