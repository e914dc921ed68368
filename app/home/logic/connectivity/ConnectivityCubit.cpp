/*
 * Drives the internet indicator. start publishes the initial state, runs one check, then
 * subscribes to the service's link-change stream. Each link change either publishes disconnected
 * at once or asks the service again. Every await is guarded by a QPointer, so an answer that
 * arrives after the holder is destroyed is dropped.
 */
#include "home/logic/connectivity/ConnectivityCubit.h"

#include "common/ConnectivityService.h"

#include <QPointer>

ConnectivityCubit::ConnectivityCubit(ConnectivityService *service, QObject *parent)
    : StateHolder(QStringLiteral("ConnectivityCubit"), ConnectivityInitial{}, parent)
    , m_service(service)
{}

QCoro::Task<> ConnectivityCubit::start()
{
    const QPointer<ConnectivityCubit> self(this);
    publish(ConnectivityInitial{});
    co_await checkConnectivity();
    // If the holder died during the first check, or the service offers no stream, no subscription
    // is made and the first answer stands alone.
    if (!self || !m_service->connectivityStream())
        co_return;
    m_subscription = connect(m_service->connectivityStream(), &NetworkLink::changed, this,
                             [this](NetworkLink::Kind kind) { onLinkChanged(kind); });
}

QCoro::Task<> ConnectivityCubit::checkConnectivity()
{
    const QPointer<ConnectivityCubit> self(this);
    ConnectivityService *service = m_service; // program-wide
    publish(ConnectivityChecking{});
    const bool connected = co_await service->hasInternetConnection();
    if (self)
        publishAnswer(connected);
}

void ConnectivityCubit::publishAnswer(bool connected)
{
    if (connected)
        publish(ConnectivityConnected{});
    else
        publish(ConnectivityDisconnected{});
}

QCoro::Task<> ConnectivityCubit::onLinkChanged(NetworkLink::Kind kind)
{
    // No "checking" state for changes: the icon flips straight to the answer.
    if (kind == NetworkLink::Kind::None) {
        publish(ConnectivityDisconnected{});
        co_return;
    }
    const QPointer<ConnectivityCubit> self(this);
    ConnectivityService *service = m_service;
    const bool connected = co_await service->hasInternetConnection();
    if (self)
        publishAnswer(connected);
}

void ConnectivityCubit::close()
{
    // Only the link subscription ends; a check already in flight still publishes its answer while
    // the holder lives.
    disconnect(m_subscription);
}
