#pragma once

#include "bindings/AppBindings.h"
#include "common/AppLog.h"
#include "common/AppSettings.h"
#include "home/data/bus_cli/ProcessRunner.h"
#include "common/SecureStorage.h"
#include "home/data/tamso_core/CoreSessionTokens.h"
#include "home/data/tamso_core/TamsoCoreRepo.h"
#include "support/CoreServiceSimulator.h"
#include "support/MemorySecretStore.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace test_support {

// The program-wide objects of one core-service test: a fresh AppLog, a
// SecureStorage over an in-memory store whose port configuration points at a
// running core service simulator, a network access manager, the token values
// on a clock the test moves, and settings from an INI file the test may fill.
// Whatever the test builds gets `bindings()` handed in.
class CoreServiceTestFixture : public ::testing::Test
{
protected:
    CoreServiceTestFixture();
    void SetUp() override;

    const AppBindings &bindings() const { return m_bindings; }
    TamsoCoreRepo repo() const { return TamsoCoreRepo(m_bindings); }
    const QStringList &logLines() const { return appLog.logs(); }

    // Writes one setting into this test's INI file.
    void setSetting(const char *key, const QString &value);
    // Points the stored port configuration at `port` (the simulator's by default).
    void storeDownlinkPort(int port);
    // The stored text under `key`, empty when nothing is stored.
    QString stored(const char *key) const;
    void store(const char *key, const QString &value);
    // The fallback sign-in of this test's settings.
    LoginRequestModel fallbackAccount() const;
    // Signs in with the fallback account through the repository (fails the
    // test otherwise) and forgets the calls this made.
    void signIn();
    // Moves the token clock on.
    void advanceClock(qint64 msecs) { now = now.addMSecs(msecs); }

    // First, so it goes last: what the test built may still wait on it.
    ProcessRunner processRunner;
    CoreServiceSimulator core;
    AppLog appLog;
    MemorySecretStore secretStore;
    SecureStorage secureStorage{secretStore};
    QNetworkAccessManager network;
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(8, 0));
    CoreSessionTokens tokens{[this] { return now; }};
    QTemporaryDir settingsDir;
    std::unique_ptr<AppSettings> settings;

private:
    AppBindings m_bindings;
};

} // namespace test_support
