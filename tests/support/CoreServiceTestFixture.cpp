/*
 * Wires one test's objects into AppBindings at construction. SetUp then checks the settings folder
 * and the simulator and stores the simulator's port as the downlink port, so a repository built
 * from the bindings reaches it. The helpers write INI settings, read and write the in-memory
 * secret store directly, and sign in with the fallback account.
 */
#include "support/CoreServiceTestFixture.h"

#include "common/records/AppPortConfigModel.h"
#include "support/TaskTestHelpers.h"

#include <QSettings>

namespace test_support {

CoreServiceTestFixture::CoreServiceTestFixture()
    : settings(std::make_unique<AppSettings>(settingsDir.filePath(QStringLiteral("settings.ini"))))
{
    m_bindings.appLog = &appLog;
    m_bindings.processRunner = &processRunner;
    m_bindings.secureStorage = &secureStorage;
    m_bindings.settings = settings.get();
    m_bindings.network = &network;
    m_bindings.coreTokens = &tokens;
}

void CoreServiceTestFixture::SetUp()
{
    ASSERT_TRUE(settingsDir.isValid());
    ASSERT_TRUE(core.isRunning()) << core.startFailure().toStdString();
    storeDownlinkPort(core.port());
}

void CoreServiceTestFixture::setSetting(const char *key, const QString &value)
{
    // Syncs at once so the value is on disk when this returns.
    QSettings file(settingsDir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    file.setValue(QLatin1String(key), value);
    file.sync();
}

void CoreServiceTestFixture::storeDownlinkPort(int port)
{
    AppPortConfigModel config;
    config.downlinkPort = port;
    ASSERT_TRUE(runTask(secureStorage.saveAppPortConfig(config)).isSuccess());
}

QString CoreServiceTestFixture::stored(const char *key) const
{
    const auto found = secretStore.values.find(key);
    // A missing key answers an empty string, the same as a stored empty value.
    return found == secretStore.values.end() ? QString() : QString::fromStdString(found->second);
}

void CoreServiceTestFixture::store(const char *key, const QString &value)
{
    secretStore.values[key] = value.toStdString();
}

LoginRequestModel CoreServiceTestFixture::fallbackAccount() const
{
    return LoginRequestModel{settings->fallbackPhoneNumber(), settings->fallbackPassword()};
}

void CoreServiceTestFixture::signIn()
{
    const ResState<LoginResponseModel> result = runTask(repo().login(fallbackAccount()));
    ASSERT_TRUE(result.isSuccess()) << (result.error() ? result.error()->message.toStdString() : std::string());
    // Clearing the recorded requests leaves the sign-in calls out of what the test then checks.
    core.clearRequests();
}

} // namespace test_support
