#pragma once

#include "bindings/AppBindings.h"
#include "common/StateHolder.h"
#include "home/data/tamso_core/TamsoCoreRepo.h"
#include "home/logic/tamso_core/TamsoCoreState.h"

#include <qcoro/qcorotask.h>

#include <functional>

class SecureStorage;

// The state holder screens use for the core-service sign-in and the Kepware
// devices. Each operation publishes ShowLoading and then one result state.
// The holder may be destroyed while an operation waits on the service: the
// operation then ends without publishing or storing anything more.
class TamsoCoreCubit : public StateHolder<TamsoCoreState>
{
    Q_OBJECT
public:
    explicit TamsoCoreCubit(const AppBindings &bindings, QObject *parent = nullptr);

    // Signs in; on success stores the credentials and tokens.
    QCoro::Task<> login(QString phoneNumber, QString password);
    // Signs in again with the stored credentials; TamsoCoreInitial without them.
    QCoro::Task<> checkLoginStatus();

    // KepwareDevicesLoaded, or KepwareSessionRefused when the service refused
    // the session, or KepwareDevicesLoadFailed.
    QCoro::Task<> getKepwareDevices();
    // True when the service created the device. `silent`: publish nothing.
    QCoro::Task<bool> createKepwareDevice(QString deviceId, int port, bool silent = false);
    // True when the service changed the port. `silent`: publish nothing.
    QCoro::Task<bool> updateKepwareDevicePort(QString deviceId, int port, bool silent = false);
    QCoro::Task<> deleteKepwareDevice(QString deviceId);
    // True when the service removed the device; publishes nothing (taking
    // back an import).
    QCoro::Task<bool> deleteKepwareDeviceSilently(QString deviceId);

private:
    // Create and port change: ShowLoading, the change, then `Changed` with the
    // device or `ChangeFailed` with the message (`failureText` when there is
    // none); nothing published when `silent`.
    template <typename Changed, typename ChangeFailed>
    QCoro::Task<bool> changeDevice(std::function<QCoro::Task<ResState<KepwareDevice>>()> change, bool silent,
                                   const char *failureText);

    SecureStorage *m_storage;
    TamsoCoreRepo m_repo;
};
