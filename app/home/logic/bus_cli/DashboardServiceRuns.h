#pragma once

#include "home/logic/bus_cli/ServiceChangeGuard.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class BusCliCubit;

// How a stop of the dashboard ended.
struct DashboardStopOutcome
{
    enum class Kind {
        Stopped,      // stopped, and the statuses read again
        NotStopped,   // nothing ran, another flow holds the services (the operator was told), or the
                      // dashboard went away meanwhile
        StillRunning, // a start or stop of this dashboard is still under way: nothing done, `text` says so
        StatusUnread, // stopped, but the statuses cannot be read again while polling is paused: `text` says so
    };
    Kind kind = Kind::NotStopped;
    QString text;
    bool operator==(const DashboardStopOutcome &) const = default;
};
class DashboardStatusPoll;
class TamsoCoreCubit;

// The dashboard's start and stop: what the buttons may do from the statuses
// the poll last read, and the runs themselves. A start reconfigures and starts
// the stack, reads the statuses again and checks the core service's sign-in; a
// stop stops the database, data and core services and reads the statuses
// again. One run is busy at a time; a run that ends after a later one began
// leaves the busy flag to the later run.
//
// `claimServiceChange` claims the one flow that may change the services (and
// tells the operator when another holds it); `stillWanted` says whether the
// dashboard is still shown: once it is not, a run stops at its next step.
class DashboardServiceRuns : public QObject
{
    Q_OBJECT
public:
    using ClaimServiceChange = std::function<std::optional<ServiceChangeGuard::Pass>()>;

    DashboardServiceRuns(BusCliCubit *busCli, TamsoCoreCubit *tamsoCore, DashboardStatusPoll *poll,
                         ClaimServiceChange claimServiceChange, std::function<bool()> stillWanted,
                         QObject *parent = nullptr);

    bool isBusy() const { return m_busy; }
    bool allRunning() const;
    bool anyRunning() const;
    // The database and the data service run: their ports cannot be changed now.
    bool portServicesRunning() const;

    QCoro::Task<> start();
    QCoro::Task<DashboardStopOutcome> stop();
    // A run has failed and was reported: the buttons are free again.
    void endFailedRun();

signals:
    void busyChanged();

private:
    int beginRun();
    void endRun(int run);
    void setBusy(bool busy);
    bool isStillWanted() const { return m_stillWanted(); }

    BusCliCubit *m_busCli;
    TamsoCoreCubit *m_tamsoCore;
    DashboardStatusPoll *m_poll;
    ClaimServiceChange m_claimServiceChange;
    std::function<bool()> m_stillWanted;
    bool m_busy = false;
    int m_lastRun = 0;
};
