#include "common/InstanceActivation.h"

#include "common/AppException.h"

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show\n");
const QByteArray kShownReply = QByteArrayLiteral("shown\n");
// Longer than any request or answer: a peer that sends more is not ours.
constexpr qint64 kMaxMessageBytes = 64;

// One request over one socket; reports the outcome once through `finished`
// (an empty text on success).
class ActivationExchange : public QObject
{
    Q_OBJECT
public:
    ActivationExchange(QString name, std::chrono::milliseconds timeout)
        : m_name(std::move(name))
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(timeout);
        connect(&m_timer, &QTimer::timeout, this, [this, timeout] {
            finish(QStringLiteral("no answer from the running instance within %1 ms").arg(timeout.count()));
        });
        connect(&m_socket, &QLocalSocket::connected, this, [this] { m_socket.write(kShowRequest); });
        connect(&m_socket, &QLocalSocket::readyRead, this, &ActivationExchange::readReply);
        connect(&m_socket, &QLocalSocket::errorOccurred, this,
                [this](QLocalSocket::LocalSocketError error) { finish(describe(error)); });
    }

    // Connects from the event loop, so the outcome cannot come before the
    // caller waits for it.
    void startLater()
    {
        QTimer::singleShot(0, this, [this] {
            m_timer.start();
            m_socket.connectToServer(m_name);
        });
    }

signals:
    void finished(const QString &error);

private:
    void readReply()
    {
        if (m_socket.canReadLine())
            finish(m_socket.readLine() == kShownReply ? QString() : QStringLiteral("unexpected answer"));
        else if (m_socket.bytesAvailable() > kMaxMessageBytes)
            finish(QStringLiteral("unexpected answer"));
    }

    QString describe(QLocalSocket::LocalSocketError error) const
    {
        // Qt reports a missing server as "Invalid name" on some systems.
        switch (error) {
        case QLocalSocket::ServerNotFoundError:
        case QLocalSocket::ConnectionRefusedError:
            return QStringLiteral("no running instance is listening for bring-to-front requests");
        default:
            return m_socket.errorString();
        }
    }

    void finish(const QString &error)
    {
        if (m_done)
            return;
        m_done = true;
        m_timer.stop();
        m_socket.abort();
        emit finished(error);
    }

    QString m_name;
    QLocalSocket m_socket;
    QTimer m_timer;
    bool m_done = false;
};

struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace

QString activationServerName(const QString &lockFilePath)
{
    const QByteArray digest = QCryptographicHash::hash(lockFilePath.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("tamso_dozi-") + QString::fromLatin1(digest.left(24));
}

ActivationListener::ActivationListener(QObject *parent)
    : QObject(parent)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &ActivationListener::serve);
}

void ActivationListener::listen(const QString &name)
{
    if (m_server.isListening())
        m_server.close();
    if (m_server.listen(name))
        return;
    // Left behind by an instance that was killed; the lock is ours now.
    QLocalServer::removeServer(name);
    if (!m_server.listen(name))
        throw TextFailure(m_server.errorString());
}

void ActivationListener::serve()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket = QPointer<QLocalSocket>(socket)] {
            if (!socket)
                return;
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxMessageBytes)
                    socket->abort();
                return;
            }
            if (socket->readLine() == kShowRequest) {
                emit activationRequested();
                if (!socket)
                    return;
                socket->write(kShownReply);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

QCoro::Task<> requestActivation(QString name, std::chrono::milliseconds timeout)
{
    // The exchange emits the signal this coroutine resumes from, so it must
    // outlive the resumption: it is released from the event loop afterwards.
    const std::unique_ptr<ActivationExchange, DeleteLater> exchange(new ActivationExchange(std::move(name), timeout));
    exchange->startLater();
    ActivationExchange *const pending = exchange.get();
    const QString error = co_await qCoro(pending, &ActivationExchange::finished);
    if (!error.isEmpty())
        throw TextFailure(error);
}

#include "InstanceActivation.moc"
