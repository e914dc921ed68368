#pragma once

#include "common/StateHolder.h"
#include "home/data/dns_connection/DnsConnectionRepo.h"
#include "home/logic/dns_connection/DnsConnectionStates.h"

#include <qcoro/qcorotask.h>

#include <QTimer>

#include <chrono>

// Checks the external MQTT endpoint at once and then every 30 seconds while
// monitoring, that is while at least one of its indicators is on screen. Each
// indicator starts monitoring once and stops it once; the count keeps a
// replaced screen's indicator, which goes a moment after the new one came,
// from stopping the checks of the one shown. A check the operator asks for
// restarts the period from its end, unless nothing monitors by then.
class DnsConnectionCubit : public StateHolder<DnsConnectionState>
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultPeriod{30000};

    explicit DnsConnectionCubit(DnsConnectionRepo repo, QObject *parent = nullptr,
                                std::chrono::milliseconds period = kDefaultPeriod);

    // One more indicator: checks at once and restarts the period.
    void startMonitoring();
    // One indicator fewer: the periodic checks end with the last one.
    void stopMonitoring();
    // Whether periodic checks are scheduled now.
    bool isMonitoring() const { return m_timer.isActive(); }
    QCoro::Task<> checkConnections(bool isLoading = false);
    void close();

private:
    void _restartMonitoring();

    DnsConnectionRepo m_repo;
    QTimer m_timer;
    int m_monitors = 0;
};
