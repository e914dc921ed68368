#pragma once

#include "bindings/AppBindings.h"
#include "common/AppLog.h"
#include "common/AppSettings.h"
#include "common/SecureStorage.h"
#include "common/records/AppPortConfigModel.h"
#include "home/data/bus_cli/BusCliOptions.h"
#include "home/data/bus_cli/BusCliRepo.h"
#include "home/data/bus_cli/CliStatusPollingPause.h"
#include "home/data/bus_cli/ProcessRunner.h"
#include "common/models/AppInfor.h"
#include "platform/SecretStore.h"
#include "support/LocalPorts.h"
#include "support/MemorySecretStore.h"
#include "support/RecordingLauncher.h"
#include "support/SimulatedStack.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>

namespace test_support {

// A recorded call as SimulatedStack::callTexts() shows it.
QString toolCall(const QString &arguments); // "tamso_cli.exe {arguments}"
QString scCall(const QString &arguments);   // "sc {arguments}"

// A fault that answers calls beginning with `args` with exit code 3 and "boom"
// on standard error, without carrying the command out.
SimulatedFault failingCommand(const QStringList &args);
// A fault that answers calls beginning with `args` with `output` and exit
// code 0, without carrying the command out.
SimulatedFault answeringCommand(const QStringList &args, const QString &output);

// Success when `expected` appear in `lines` in this order (others may lie
// between them); the failure names the first line not found.
::testing::AssertionResult containsInOrder(const QStringList &lines, const QStringList &expected);

// The program-wide objects of one test over a simulated stack: a fresh AppLog,
// an AppInfor whose CLI record points at the simulated tool folder, a
// SecureStorage over an in-memory store, settings from an empty INI file in a
// temporary folder, a network access manager, a launcher that only records
// detached starts, periods of milliseconds instead of seconds, and a status
// polling pause of its own. Whatever
// the test builds gets `bindings()` handed in.
class StackTestFixture : public ::testing::Test
{
protected:
    StackTestFixture();
    void SetUp() override;

    QString basedCmd() const { return stack.basedCmd(); }
    const AppBindings &bindings() const { return m_bindings; }
    // A repository over this test's bindings (native path style).
    BusCliRepo repo() const { return BusCliRepo(m_bindings); }
    const QStringList &logLines() const { return appLog.logs(); }
    // The log lines as one text, for `contains` checks.
    QString logText() const { return appLog.logs().join(QString()); }

    // Stores `config` under "app_port_config"; fails the test when it cannot.
    void storePortConfig(const AppPortConfigModel &config);
    // Stores a configuration with a port that is free now for each service.
    AppPortConfigModel storeFreePorts();
    // A valid public.toml with the given ports (MQTT port = uplink, mask 2121).
    void writePublicTomlPorts(int postgresPort, int uplinkPort, int downlinkPort);
    // Writes one value into this test's settings file.
    void setSetting(const QString &key, const QString &value);

    // First, so it goes last: what the test built may still wait on it.
    ProcessRunner processRunner;
    SimulatedStack stack;
    AppLog appLog;
    AppInfor appInfor;
    MemorySecretStore secretStore;
    SecureStorage secureStorage{secretStore};
    QTemporaryDir settingsDir;
    std::unique_ptr<AppSettings> settings;
    QNetworkAccessManager network;
    RecordingLauncher launcher;
    BusCliOptions busCliOptions;
    CliStatusPollingPause statusPollingPause;

private:
    AppBindings m_bindings;
};

} // namespace test_support
