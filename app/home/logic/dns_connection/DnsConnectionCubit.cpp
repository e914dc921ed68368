/*
 * Runs the MQTT reachability check on a timer while any indicator monitors, publishing checking
 * and then either checked or error. startMonitoring counts indicators and restarts the period.
 * stopMonitoring decrements the count without going below zero and stops the timer at zero. A
 * check the operator asks for pauses the timer while it runs and restarts it afterwards only if
 * monitors remain.
 */
#include "home/logic/dns_connection/DnsConnectionCubit.h"

#include "common/AppException.h"
#include "common/Console.h"

#include <QPointer>

#include <algorithm>

DnsConnectionCubit::DnsConnectionCubit(DnsConnectionRepo repo, QObject *parent, std::chrono::milliseconds period)
    : StateHolder(QStringLiteral("DnsConnectionCubit"), DnsConnectionInitial{}, parent)
    , m_repo(std::move(repo))
{
    m_timer.setInterval(period);
    connect(&m_timer, &QTimer::timeout, this, [this] { checkConnections(false); });
}

void DnsConnectionCubit::startMonitoring()
{
    ++m_monitors;
    m_timer.stop();
    checkConnections(false);
    m_timer.start();
}

void DnsConnectionCubit::stopMonitoring()
{
    // Clamped at zero so that an extra stop cannot drive the count negative. For example, after
    // close sets it to 0, a late stop gives max(0, -1) = 0, and the next start still counts 1.
    m_monitors = std::max(0, m_monitors - 1);
    if (m_monitors == 0)
        m_timer.stop();
}

QCoro::Task<> DnsConnectionCubit::checkConnections(bool isLoading)
{
    const QPointer<DnsConnectionCubit> self(this);
    // Taken by value before the await, so the check itself does not reach through this holder's
    // members once it resumes.
    const DnsConnectionRepo repo = m_repo; // shares the outcome memory
    if (isLoading)
        m_timer.stop();
    publish(DnsConnectionChecking{isLoading});
    QString failure;
    bool failed = false;
    bool reachable = false;
    try {
        reachable = co_await repo.checkMqttConnection();
    } catch (const std::exception &error) {
        failed = true;
        failure = exceptionText(error);
    }
    if (!self)
        co_return;
    if (failed) {
        Console::writeLine(QStringLiteral("❌ DnsConnectionCubit: Error checking connections: ") + failure);
        publish(DnsConnectionError{failure});
    } else {
        // Published only when the check returned; a thrown failure takes the error branch instead.
        publish(DnsConnectionChecked{reachable});
    }
    if (isLoading)
        _restartMonitoring();
}

void DnsConnectionCubit::_restartMonitoring()
{
    m_timer.stop();
    // The indicators may all have gone while the check ran.
    if (m_monitors > 0)
        m_timer.start();
}

void DnsConnectionCubit::close()
{
    m_monitors = 0;
    m_timer.stop();
}
