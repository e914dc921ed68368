/*
 * Loads the fleet settings from the settings file and the secure store, and saves them back,
 * checking them first when reporting is on. Both coroutines copy the store into a local before
 * their first suspension, so their bindings stay valid after the called object is gone.
 * startFleetReporting loads the settings and then configures the reporter if it still exists.
 */
#include "home/logic/fleet/FleetSettingsStore.h"

#include "common/AppSettings.h"
#include "common/Console.h"
#include "common/SecureStorage.h"
#include "home/data/fleet/FleetTopic.h"
#include "home/logic/fleet/FleetReporter.h"

#include <QPointer>

FleetSettingsStore::FleetSettingsStore(AppBindings bindings)
    : m_bindings(bindings)
{}

QCoro::Task<FleetSettings> FleetSettingsStore::load() const
{
    const FleetSettingsStore self = *this;
    FleetSettings settings;
    if (self.m_bindings.settings)
        settings.config = FleetReportingConfig::read(*self.m_bindings.settings);
    else
        settings.config.topicPrefix = QLatin1String(FleetTopic::defaultPrefix);
    if (!self.m_bindings.secureStorage)
        co_return settings;
    const ResState<FleetBrokerCredentials> stored = co_await self.m_bindings.secureStorage->loadFleetBrokerCredentials();
    // On a failed load the reason goes to the console and the credentials stay empty. A successful
    // load without data also leaves them empty.
    if (stored.isFailed()) {
        Console::writeLine(stored.error() ? stored.error()->message : QStringLiteral("load fleet broker credentials failed"));
    } else if (stored.data()) {
        settings.credentials = *stored.data();
    }
    co_return settings;
}

QCoro::Task<QString> FleetSettingsStore::save(FleetSettings settings) const
{
    const FleetSettingsStore self = *this;
    // Only settings that turn reporting on are checked, so settings with reporting off can be
    // stored incomplete.
    if (settings.config.enabled) {
        if (const QString problem = settings.config.problem(); !problem.isEmpty())
            co_return problem;
    }
    // Credentials are stored before the file, so a failure here leaves the settings file
    // unchanged.
    if (self.m_bindings.secureStorage) {
        const ResState<QVariantMap> stored =
            co_await self.m_bindings.secureStorage->saveFleetBrokerCredentials(settings.credentials);
        if (stored.isFailed())
            co_return QStringLiteral("The broker's user name and password cannot be stored");
    }
    if (self.m_bindings.settings)
        settings.config.write(*self.m_bindings.settings);
    co_return QString();
}

QCoro::Task<> startFleetReporting(AppBindings bindings)
{
    const QPointer<FleetReporter> reporter(bindings.fleetReporter);
    if (!reporter)
        co_return;
    const FleetSettingsStore store(bindings);
    QCoro::Task<FleetSettings> loading = store.load();
    const FleetSettings settings = co_await std::move(loading);
    // The reporter may have been destroyed while the settings loaded.
    if (reporter)
        reporter->configure(settings);
}
