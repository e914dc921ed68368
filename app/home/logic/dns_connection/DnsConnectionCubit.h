#pragma once

#include "common/StateHolder.h"
#include "home/data/dns_connection/DnsConnectionRepo.h"
#include "home/logic/dns_connection/DnsConnectionStates.h"

#include <qcoro/qcorotask.h>

#include <QTimer>

#include <chrono>

// Checks the external MQTT endpoint at once and then every 30 seconds while
// monitoring (while its indicator is on screen). A check the operator asks
// for restarts the period from its end.
class DnsConnectionCubit : public StateHolder<DnsConnectionState>
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultPeriod{30000};

    explicit DnsConnectionCubit(DnsConnectionRepo repo = DnsConnectionRepo(), QObject *parent = nullptr,
                                std::chrono::milliseconds period = kDefaultPeriod);

    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const { return m_timer.isActive(); }
    QCoro::Task<> checkConnections(bool isLoading = false);
    void close();

private:
    void _restartMonitoring();

    DnsConnectionRepo m_repo;
    QTimer m_timer;
};
