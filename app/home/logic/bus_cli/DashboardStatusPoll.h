#pragma once

#include "bindings/AppBindings.h"
#include "common/StateHolder.h"
#include "home/data/bus_cli/BusCliRepo.h"
#include "home/data/bus_cli/CliStatusPollingPause.h"
#include "home/logic/bus_cli/DashboardStatusState.h"
#include "home/logic/bus_cli/ServiceStopWatch.h"

#include <qcoro/qcorotask.h>

#include <QMap>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;

// The dashboard's status poll: the status of the three stack services, read
// through the tool one after the other, once on start() and then once per
// period while the program's status polling (the bindings' pause) is not paused. A poll that
// finds the last one still running waits for the next period, so a slow tool
// cannot pile queries up in the command queue. Each reading is handed to the
// fleet reporter. A reading that fails shows every service as unknown.
//
// `stillWanted` says whether the dashboard is still shown: once it is not, a
// reading stops at its next query.
class DashboardStatusPoll : public StateHolder<DashboardStatusState>
{
    Q_OBJECT
public:
    // The services, in the order they are queried and shown.
    static const QStringList services;

    DashboardStatusPoll(AppBindings bindings, std::chrono::milliseconds period, std::function<bool()> stillWanted,
                        QObject *parent = nullptr);
    ~DashboardStatusPoll() override;

    void start();
    // Reads the statuses now (nothing while polling is paused).
    QCoro::Task<> refresh();
    // The database's row says it is being initialised until the next reading.
    void showDatabaseInitializing();
    // From now on each reading is compared with the one before, and a service
    // that stopped by itself is announced (`serviceStoppedByItself`, its
    // notice's text also to the operation log), unless the setting
    // "notifyServiceStops" is off.
    // `operatorChanges` is program-wide: its passes mark the operator's flows.
    void watchForStopsByThemselves(const ServiceChangeGuard *operatorChanges);

    // The last statuses read, or "unknown" for each before the first reading.
    const QMap<QString, QString> &statuses() const { return m_statuses; }
    bool isLoading() const { return is<DashboardStatusesLoading>(); }
    QTimer *timer() const { return m_timer; }
    // While the program's status polling is paused no reading is made.
    bool isPollingPaused() const;

signals:
    void serviceStoppedByItself(const QString &service, const QString &status);

private:
    void onPauseChanged();
    void show(QMap<QString, QString> statuses, ServiceStopWatch::ReadingStart readingStart);

    AppBindings m_bindings;
    BusCliRepo m_repo;
    std::function<bool()> m_stillWanted;
    QMap<QString, QString> m_statuses;
    int m_refreshesRunning = 0;
    QTimer *m_timer;
    CliStatusPollingPauseListenerId m_pauseListener = 0;
    std::optional<ServiceStopWatch> m_stopWatch;
};
