#pragma once

#include <qcoro/qcorotask.h>

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <chrono>

// How a refused later start asks the running instance to bring its window to
// the front: the running instance listens on a local socket, the later start
// sends "show" and waits for "shown".

// The listener name for the instance that owns the lock at `lockFilePath`.
// The lock lives in the user's own Documents folder, so the name is per user.
QString activationServerName(const QString &lockFilePath);

// The running instance's side.
class ActivationListener : public QObject
{
    Q_OBJECT
public:
    explicit ActivationListener(QObject *parent = nullptr);

    // Starts listening under `name`, replacing a listener left behind by an
    // instance that ended without clean-up (the caller owns the lock). Throws
    // TextFailure with the reason when listening is impossible.
    void listen(const QString &name);
    bool isListening() const { return m_server.isListening(); }

signals:
    // Emitted for every request; the window must be shown by the receiver
    // before control returns, as the answer follows at once.
    void activationRequested();

private:
    void serve();

    QLocalServer m_server;
};

// The later start's side: completes once the instance listening under `name`
// has answered; throws TextFailure when nobody listens or no answer comes
// within `timeout`.
QCoro::Task<> requestActivation(QString name, std::chrono::milliseconds timeout);
