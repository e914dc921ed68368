/*
 * Keeps the dashboard's three service statuses current. start() registers with the program-wide
 * polling pause, reads once and starts the timer. Each tick reads again unless a reading is still
 * under way. A reading queries the tool for each service in turn and then publishes the full map
 * through show(). show() passes the map to the fleet report and to the stop watch, which decides
 * whether a service stopped by itself. Pause changes stop the timer, or restart it with an
 * immediate reading.
 */
#include "home/logic/bus_cli/DashboardStatusPoll.h"

#include "common/AppLog.h"
#include "common/AppSettings.h"
#include "home/data/bus_cli/StackConstants.h"
#include "common/models/AppInfor.h"
#include "home/logic/bus_cli/BusCliState.h"
#include "home/logic/bus_cli/ServiceStopNotice.h"
#include "home/logic/fleet/DashboardFleetReport.h"
#include "common/models/ToolFolderOf.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

// The order here is the query order in refresh().
const QStringList DashboardStatusPoll::services{Stack::postgres, Stack::mosquitto, Stack::tamsoCore};

DashboardStatusPoll::DashboardStatusPoll(AppBindings bindings, std::chrono::milliseconds period,
                                         std::function<bool()> stillWanted, QObject *parent)
    : StateHolder(QStringLiteral("DashboardStatusPoll"), DashboardStatusesLoading{}, parent)
    , m_bindings(std::move(bindings))
    , m_repo(m_bindings)
    , m_stillWanted(std::move(stillWanted))
    , m_timer(new QTimer(this))
{
    // Every service starts as the unknown status, so statuses() holds all three before the first
    // reading.
    for (const QString &service : services)
        m_statuses.insert(service, Stack::unknownStatus);
    m_timer->setInterval(period);
    // A tick is skipped while any reading is still running, so slow queries never overlap.
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_refreshesRunning == 0)
            refresh();
    });
}

DashboardStatusPoll::~DashboardStatusPoll()
{
    // A listener is removed only if start() added one.
    if (m_pauseListener != 0)
        m_bindings.statusPollingPause->removeListener(m_pauseListener);
}

void DashboardStatusPoll::start()
{
    const QPointer<DashboardStatusPoll> self(this);
    if (CliStatusPollingPause *pollingPause = m_bindings.statusPollingPause) {
        // The QPointer makes a pause change that arrives after destruction do nothing.
        m_pauseListener = pollingPause->addListener([self] {
            if (self)
                self->onPauseChanged();
        });
    }
    refresh();
    m_timer->start();
}

void DashboardStatusPoll::watchForStopsByThemselves(const ServiceChangeGuard *operatorChanges)
{
    // With no settings object the watch is still set up; only an explicit "off" setting prevents
    // it.
    if (m_bindings.settings && !m_bindings.settings->notifyServiceStops())
        return;
    m_stopWatch.emplace(operatorChanges);
}

bool DashboardStatusPoll::isPollingPaused() const
{
    // Any active pause, counted by the pause object, blocks readings.
    return m_bindings.statusPollingPause && m_bindings.statusPollingPause->count() > 0;
}

void DashboardStatusPoll::onPauseChanged()
{
    // A pause is a flow at work (a download, an uninstall): what it changes
    // is not a service stopping by itself.
    if (m_stopWatch)
        m_stopWatch->forget();
    // Once the dashboard is no longer wanted, a pause change neither restarts the timer nor reads.
    if (!m_stillWanted())
        return;
    if (!isPollingPaused()) {
        m_timer->start();
        refresh();
    } else {
        m_timer->stop();
    }
}

void DashboardStatusPoll::showDatabaseInitializing()
{
    // Overwrites only the database's row, and the next reading replaces it.
    m_statuses.insert(Stack::postgres, InstallingBusCli::initializingMessage);
    // While still loading nothing is published, so the loading state is not replaced by a map that
    // was never read.
    if (!isLoading())
        publish(DashboardStatusesRead{m_statuses});
}

void DashboardStatusPoll::show(QMap<QString, QString> statuses, ServiceStopWatch::ReadingStart readingStart)
{
    m_statuses = std::move(statuses);
    publish(DashboardStatusesRead{m_statuses});
    reportDashboardStatuses(m_bindings, m_statuses);
    if (m_stopWatch) {
        // Compares this reading with the previous ones since this reading began, so a change made
        // by an operator flow in between is not announced.
        for (const ServiceStoppedByItself &stopped : m_stopWatch->stoppedSince(readingStart, m_statuses)) {
            // The operation log keeps what the desktop notice said.
            if (AppLog *appLog = m_bindings.appLog) // program-wide
                appLog->append(serviceStopNotice(stopped.service, stopped.status).logLine());
            emit serviceStoppedByItself(stopped.service, stopped.status);
        }
    }
}

QCoro::Task<> DashboardStatusPoll::refresh()
{
    const QPointer<DashboardStatusPoll> self(this);
    if (isPollingPaused())
        co_return;
    // The counter rises before the first await. The scope guard lowers it on every exit, including
    // the early returns and a throw; it checks self because the frame can end after the poll is
    // gone.
    ++m_refreshesRunning;
    const auto ended = qScopeGuard([self] {
        if (self)
            --self->m_refreshesRunning;
    });
    const ServiceStopWatch::ReadingStart readingStart =
        m_stopWatch ? m_stopWatch->readingBegins() : ServiceStopWatch::ReadingStart{};
    const QString basedCmd = toolFolderOf(m_bindings.appInfor);
    QMap<QString, QString> answers;
    // With no tool folder the tool is not called at all, and every service shows the uninitialized
    // status.
    if (basedCmd.isEmpty()) {
        for (const QString &service : services)
            answers.insert(service, Stack::uninitialized);
        show(answers, readingStart);
        co_return;
    }

    const BusCliRepo repo = m_repo;
    const QStringList queried = services;
    bool failed = false;
    try {
        // One after the other, like every command of the tool.
        for (const QString &service : queried) {
            // A throw from any one query marks the whole reading as failed.
            const QString status = co_await repo.checkServiceStatus(service, basedCmd);
            // A dashboard that is gone asks nothing more.
            if (!self || !self->m_stillWanted())
                co_return;
            answers.insert(service, status);
        }
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self || !self->m_stillWanted())
        co_return;
    // On failure any answers already collected are dropped, and all services show as unknown.
    if (failed) {
        answers.clear();
        for (const QString &service : queried)
            answers.insert(service, Stack::unknownStatus);
    }
    show(answers, readingStart);
}
