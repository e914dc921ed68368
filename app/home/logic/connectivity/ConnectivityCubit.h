#pragma once

#include "common/NetworkLink.h"
#include "common/StateHolder.h"
#include "home/logic/connectivity/ConnectivityStates.h"

#include <qcoro/qcorotask.h>

class ConnectivityService;

// Whether the machine reaches the internet, for the app bar's indicator. It
// checks once at start and again whenever the system reports a link change;
// there is no timer.
class ConnectivityCubit : public StateHolder<ConnectivityState>
{
    Q_OBJECT
public:
    // `service` is program-wide and outlives the holder.
    explicit ConnectivityCubit(ConnectivityService *service, QObject *parent = nullptr);

    // The first check, then listening to link changes.
    QCoro::Task<> start();
    QCoro::Task<> checkConnectivity();
    // Stops listening.
    void close();

private:
    QCoro::Task<> onLinkChanged(NetworkLink::Kind kind);
    void publishAnswer(bool connected);

    ConnectivityService *m_service;
    QMetaObject::Connection m_subscription;
};
