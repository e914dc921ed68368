/*
 * Checks whether the stored DNS host and uplink port accept a TCP connection, reading the
 * configuration from secure storage and connecting through connectAndClose. Every exit goes
 * through settle. settle records the outcome in memory shared by all copies and logs its line only
 * when the outcome differs from the last one.
 */
#include "home/data/dns_connection/DnsConnectionRepo.h"

#include "common/AppException.h"
#include "common/AppLog.h"
#include "common/SecureStorage.h"
#include "home/data/dns_connection/TcpReachability.h"

DnsConnectionRepo::DnsConnectionRepo(const AppBindings &bindings)
    : m_bindings(bindings)
    , m_memory(std::make_shared<Memory>())
{}

QCoro::Task<bool> DnsConnectionRepo::checkMqttConnection() const
{
    // A copy: the repository's owner may be gone when the check ends.
    const DnsConnectionRepo self = *this;
    // The first check always logs, because previous starts empty and so differs from both true and
    // false.
    const auto settle = [&self](bool outcome, const QString &line) {
        if (self.m_memory->previous != outcome && self.m_bindings.appLog)
            self.m_bindings.appLog->append(line);
        self.m_memory->previous = outcome;
        return outcome;
    };

    std::optional<DnsPortConfigModel> config;
    if (self.m_bindings.secureStorage) {
        const ResState<DnsPortConfigModel> loaded = co_await self.m_bindings.secureStorage->loadDnsPortConfig();
        // A failed load is treated the same as no configuration at all.
        if (loaded.isSuccess())
            config = loaded.data();
    }
    if (!config)
        co_return settle(false,
                         QStringLiteral("❌ DnsConnectionRepo: No DNS/Port configuration found for MQTT check\n"));
    // An empty host counts as unset; the uplink port is not range-checked here.
    if (!config->dns || config->dns->isEmpty() || !config->uplink)
        co_return settle(false, QStringLiteral("❌ DnsConnectionRepo: DNS or Uplink port is not configured\n"));

    const QString host = *config->dns;
    const int port = *config->uplink;
    bool connected = true;
    QString failure;
    try {
        co_await connectAndClose(host, port);
    } catch (const std::exception &error) {
        connected = false;
        failure = exceptionText(error);
    }
    if (!connected)
        co_return settle(false, QStringLiteral("❌ DnsConnectionRepo: MQTT connection failed: %1\n").arg(failure));
    co_return settle(
        true,
        QStringLiteral("✅ DnsConnectionRepo: MQTT connection successful to %1:%2\n").arg(host, QString::number(port)));
}
