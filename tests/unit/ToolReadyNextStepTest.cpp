/*
 * Checks which wizard step findToolReadyNextStep picks once the tool is ready, based on the
 * postgres and mosquitto service status and on public.toml. A table drives five cases. Only when
 * both services run are the ports read from public.toml. Usable ports give DnsPort and are stored,
 * and an unusable file gives InvalidConfiguration with an explaining text. In every other case the
 * answer is ServicePorts with nothing stored, even when the file is unusable.
 */
#include "home/logic/installation/ToolReadyNextStep.h"

#include "support/StackTestFixture.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

namespace {

using Kind = ToolReadyNextStep::Kind;
using test_support::runTask;

class ToolReadyNextStepTest : public test_support::StackTestFixture
{};

TEST_F(ToolReadyNextStepTest, RunningServicesSkipThePortsAndAnUnusablePublicTomlStopsTheWizard)
{
    const QString running = QStringLiteral("running");
    const QString stopped = QStringLiteral("stopped");
    // A port given as text instead of a number makes the file unusable.
    const QString unusableToml = QStringLiteral("[postgres]\ndbport = \"many\"\n");
    const struct
    {
        const char *name;
        QString database;
        QString data;
        bool tomlUsable;
        Kind next;
        bool portsStored; // taken from public.toml into the store
    } cases[] = {
        {"both stopped", stopped, stopped, true, Kind::ServicePorts, false},
        {"one running", running, stopped, true, Kind::ServicePorts, false},
        {"one running, public.toml unusable", running, stopped, false, Kind::ServicePorts, false},
        {"both running", running, running, true, Kind::DnsPort, true},
        {"both running, public.toml unusable", running, running, false, Kind::InvalidConfiguration, false},
    };
    for (const auto &example : cases) {
        SCOPED_TRACE(example.name);
        // The store is cleared for each case, so ports stored by an earlier case cannot make
        // portsStored true.
        secretStore.values.clear();
        stack.setServiceStatus(QStringLiteral("postgres"), example.database);
        stack.setServiceStatus(QStringLiteral("mosquitto"), example.data);
        if (example.tomlUsable)
            writePublicTomlPorts(5600, 2300, 12345);
        else
            stack.writePublicToml(unusableToml);

        const ToolReadyNextStep next = runTask(findToolReadyNextStep(bindings()));

        EXPECT_EQ(next.kind, example.next);
        // Only InvalidConfiguration comes with a text; every other step has an empty one.
        EXPECT_EQ(next.text.isEmpty(), example.next != Kind::InvalidConfiguration) << next.text.toStdString();
        const std::optional<AppPortConfigModel> stored = runTask(secureStorage.loadAppPortConfig()).data();
        EXPECT_EQ(stored.has_value(), example.portsStored);
        if (stored) {
            // The stored values must be the ones written to public.toml for that case.
            EXPECT_EQ(stored->postgresPort, 5600);
            EXPECT_EQ(stored->uplinkPort, 2300);
        }
    }
}

} // namespace
