/*
 * Carries out the dashboard's start and stop runs. Whether a run may begin is judged from the
 * poll's last statuses and the busy flag. Each run claims the service-change pass, keeps it only
 * while BusCliCubit changes the services, then refreshes the poll. A run counter makes sure only
 * the newest run clears the busy flag.
 */
#include "home/logic/bus_cli/DashboardServiceRuns.h"

#include "home/data/bus_cli/StackConstants.h"
#include "home/logic/bus_cli/BusCliCubit.h"
#include "home/logic/bus_cli/DashboardStatusPoll.h"
#include "home/logic/tamso_core/TamsoCoreCubit.h"

#include <QPointer>

#include <algorithm>

namespace {

// Returned as the StatusUnread text when a stop finishes while status polling is paused.
const QString kStatusUnreadText =
    QStringLiteral("The services were asked to stop, but their status cannot be read while the tool is being "
                   "downloaded, updated or removed. Try again when that has finished.");

} // namespace

DashboardServiceRuns::DashboardServiceRuns(BusCliCubit *busCli, TamsoCoreCubit *tamsoCore, DashboardStatusPoll *poll,
                                           ClaimServiceChange claimServiceChange, std::function<bool()> stillWanted,
                                           QObject *parent)
    : QObject(parent)
    , m_busCli(busCli)
    , m_tamsoCore(tamsoCore)
    , m_poll(poll)
    , m_claimServiceChange(std::move(claimServiceChange))
    , m_stillWanted(std::move(stillWanted))
{}

bool DashboardServiceRuns::allRunning() const
{
    return std::all_of(m_poll->statuses().cbegin(), m_poll->statuses().cend(),
                       [](const QString &status) { return status == Stack::running; });
}

bool DashboardServiceRuns::anyRunning() const
{
    return std::any_of(m_poll->statuses().cbegin(), m_poll->statuses().cend(),
                       [](const QString &status) { return status == Stack::running; });
}

bool DashboardServiceRuns::portServicesRunning() const
{
    // value() gives an empty string for a missing service, which counts as not running.
    return m_poll->statuses().value(Stack::postgres) == Stack::running &&
           m_poll->statuses().value(Stack::mosquitto) == Stack::running;
}

void DashboardServiceRuns::setBusy(bool busy)
{
    // busyChanged is emitted only on a real change.
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

int DashboardServiceRuns::beginRun()
{
    setBusy(true);
    // For example, run 1 fails and endFailedRun frees the buttons, then run 2 begins. When run 1
    // finally reaches endRun(1), busy stays set because the last run is now 2.
    return ++m_lastRun;
}

void DashboardServiceRuns::endRun(int run)
{
    if (run == m_lastRun)
        setBusy(false);
}

void DashboardServiceRuns::endFailedRun()
{
    setBusy(false);
}

QCoro::Task<> DashboardServiceRuns::start()
{
    const QPointer<DashboardServiceRuns> self(this);
    // Captures self by reference; self lives in the coroutine frame, so it stays valid for every
    // step of this run.
    const auto stillWanted = [&self] { return self && self->isStillWanted(); };
    BusCliCubit *const busCli = m_busCli;
    TamsoCoreCubit *const tamsoCore = m_tamsoCore;
    DashboardStatusPoll *const poll = m_poll;
    // Nothing happens while a run is busy or when every service already runs.
    if (!busCli || m_busy || allRunning())
        co_return;
    // Without a pass another flow holds the services, and nothing is started.
    std::optional<ServiceChangeGuard::Pass> pass = m_claimServiceChange();
    if (!pass)
        co_return;
    const int run = beginRun();
    co_await busCli->startServicesWithReconfigure();
    // The services are changed; what follows only reads.
    pass.reset();
    if (!stillWanted())
        co_return;
    co_await poll->refresh();
    if (!stillWanted())
        co_return;
    // The core service's sign-in is checked only when the start did not end in BusCliError.
    if (tamsoCore && !busCli->is<BusCliError>()) {
        co_await tamsoCore->checkLoginStatus();
        if (!stillWanted())
            co_return;
    }
    endRun(run);
}

QCoro::Task<DashboardStopOutcome> DashboardServiceRuns::stop()
{
    using Kind = DashboardStopOutcome::Kind;
    const QPointer<DashboardServiceRuns> self(this);
    const auto stillWanted = [&self] { return self && self->isStillWanted(); };
    BusCliCubit *const busCli = m_busCli;
    DashboardStatusPoll *const poll = m_poll;
    // A busy run is reported before the statuses or the pass are looked at.
    if (m_busy)
        co_return DashboardStopOutcome{Kind::StillRunning, ServiceChangeGuard::busyText};
    // The default outcome is NotStopped, so nothing running, no pass or a dashboard that went away
    // all return NotStopped.
    if (!busCli || !anyRunning())
        co_return DashboardStopOutcome{};
    std::optional<ServiceChangeGuard::Pass> pass = m_claimServiceChange();
    if (!pass)
        co_return DashboardStopOutcome{};
    const int run = beginRun();
    co_await busCli->stopCoreDataDbServicesOnly();
    pass.reset();
    if (!stillWanted())
        co_return DashboardStopOutcome{};
    co_await poll->refresh();
    if (!stillWanted())
        co_return DashboardStopOutcome{};
    // The busy flag is released before the outcome is chosen, so a StatusUnread answer also frees
    // the buttons.
    endRun(run);
    // Without a new reading the dashboard still shows them running.
    if (poll->isPollingPaused())
        co_return DashboardStopOutcome{Kind::StatusUnread, kStatusUnreadText};
    co_return DashboardStopOutcome{Kind::Stopped, {}};
}
