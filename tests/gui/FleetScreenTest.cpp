// The fleet view and its settings inside the root shell, against a real
// mosquitto broker and the testbed's simulated panels.
#include "ShellTestFixture.h"
#include "home/data/fleet/MqttClient.h"
#include "home/logic/fleet/FleetReporter.h"
#include "home/logic/fleet/FleetSettingsStore.h"
#include "home/logic/fleet/FleetTableModel.h"
#include "home/presentation/ObjectNames.h"
#include "home/presentation/fleet/FleetObjectNames.h"
#include "home/presentation/fleet/FleetScreen.h"
#include "home/presentation/home/HomeObjectNames.h"
#include "home/presentation/shell/Router.h"
#include "home/presentation/shell/SideMenu.h"
#include "support/MqttBroker.h"
#include "support/SecretScan.h"
#include "support/SimulatedPanels.h"
#include "support/TaskTestHelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>

namespace {

using namespace gui_test;
using test_support::MqttBroker;
namespace Names = FleetObjectNames;

// Upper limit for every wait that depends on broker traffic, such as panels appearing, going
// offline or the reporter connecting.
constexpr int kBrokerWaitMs = 30000;
const QString kSite = QStringLiteral("plant-a");
const QString kHost = QStringLiteral("GUI-PANEL");

// The host name and version are what the table and the reporting status show for this panel. The
// short retry delays, 50 ms rising to 400 ms, let the wrong-password test see the refusal and the
// later successful reconnect quickly.
FleetReporter::Options reporterOptions()
{
    FleetReporter::Options options;
    options.hostName = kHost;
    options.programVersion = QStringLiteral("1.0.0");
    options.retryFirst = std::chrono::milliseconds(50);
    options.retryLast = std::chrono::milliseconds(400);
    return options;
}

class FleetScreenTest : public ShellTestFixture
{
protected:
    // The reporter is bound before any test calls createShell, so the shell uses this reporter.
    FleetScreenTest() { bindings.fleetReporter = &reporter; }

    // The shell is torn down first, then the reporter is stopped, and then the test waits up to 10
    // seconds for every MQTT session to close so that none carries over into the next test.
    void TearDown() override
    {
        ShellTestFixture::TearDown();
        reporter.stop();
        EXPECT_TRUE(MqttClient::waitForAllSessions(std::chrono::seconds(10)));
    }

    static FleetSettings settingsFor(const MqttBroker &broker) { return test_support::fleetSettingsFor(broker, kSite); }

    // Opens the fleet view from the side menu, as the operator does.
    FleetScreen *openFleetView()
    {
        shell->sideMenu()->fleetAction()->trigger();
        FleetScreen *screen = nullptr;
        const bool shown =
            QTest::qWaitFor([&] { return (screen = findVisible<FleetScreen>(shell, QLatin1String(Names::screen))); });
        return shown ? screen : nullptr;
    }

    static QString cell(FleetScreen *screen, const QString &host, int column)
    {
        // rowOf gives a negative row for a panel the model does not hold; "<no row>" then makes a
        // failed comparison readable.
        const int row = screen->model()->rowOf(FleetTopic::PanelKey{kSite, host});
        return row < 0 ? QStringLiteral("<no row>") : screen->model()->index(row, column).data().toString();
    }

    // The hosts in the order the table shows them.
    static QStringList shownHosts(FleetScreen *screen)
    {
        QStringList hosts;
        // Rows are read through the proxy, so the list follows the table's current sort and filter
        // rather than the model's insertion order.
        for (int row = 0; row < screen->proxy()->rowCount(); ++row)
            hosts << screen->proxy()->index(row, FleetTableModel::HostColumn).data().toString();
        return hosts;
    }

    QLineEdit *dialogField(const char *name) const
    {
        return findVisible<QLineEdit>(window.get(), QLatin1String(name));
    }

    // Fills the settings dialog and presses "Save".
    void saveSettings(const MqttBroker &broker, const QString &user, const QString &password)
    {
        ASSERT_NE(waitForVisible(window.get(), QLatin1String(Names::settingsDialog)), nullptr);
        findVisible<QCheckBox>(window.get(), QLatin1String(Names::enabledCheck))->setChecked(true);
        dialogField(Names::brokerEdit)->setText(broker.address());
        dialogField(Names::siteEdit)->setText(kSite);
        dialogField(Names::userEdit)->setText(user);
        QLineEdit *passwordField = dialogField(Names::passwordEdit);
        // The password is typed key by key into the focused field, as an operator would, while the
        // other fields are set directly.
        passwordField->setFocus();
        QTest::keyClicks(passwordField, password);
        clickAsOperator(findVisible<QPushButton>(window.get(), QLatin1String(Names::saveButton)));
    }

    // Built with the fixture's appLog, so the reporter's messages land in the log the tests read
    // back.
    FleetReporter reporter{&appLog, reporterOptions()};
};

TEST_F(FleetScreenTest, ShowsTheSitesPanels_AndAKilledOneGoesOfflineThroughItsWill)
{
    MqttBroker broker;
    ASSERT_TRUE(broker.isRunning()) << broker.startFailure().toStdString();
    // Two simulated panels of plant-a with hosts line-1 and line-2; together with this program's
    // own host they make three rows.
    test_support::SimulatedPanels panels({QStringLiteral("--broker"), broker.address(), QStringLiteral("--site"), kSite,
                                          QStringLiteral("--panels"), QStringLiteral("2"), QStringLiteral("--host-prefix"),
                                          QStringLiteral("line"), QStringLiteral("--change-ms"), QStringLiteral("0")});
    ASSERT_TRUE(panels.isReady()) << panels.failure().toStdString();
    // A panel of another site, seen only with "All sites".
    test_support::SimulatedPanels elsewhere({QStringLiteral("--broker"), broker.address(), QStringLiteral("--site"),
                                             QStringLiteral("plant-b"), QStringLiteral("--panels"), QStringLiteral("1"),
                                             QStringLiteral("--host-prefix"), QStringLiteral("remote"),
                                             QStringLiteral("--change-ms"), QStringLiteral("0")});
    ASSERT_TRUE(elsewhere.isReady()) << elsewhere.failure().toStdString();
    // The shell is created only once both sets of simulated panels are ready.
    createShell();
    reporter.configure(settingsFor(broker));

    FleetScreen *screen = openFleetView();
    ASSERT_NE(screen, nullptr);
    // Three rows: line-1, line-2 and this panel's GUI-PANEL. plant-b's panel is not counted until
    // "All sites" is ticked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->model()->rowCount() == 3; }, kBrokerWaitMs))
        << screen->model()->rowCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell(screen, kHost, FleetTableModel::StateColumn) == QLatin1String("online"); },
                                kBrokerWaitMs));
    EXPECT_EQ(cell(screen, QStringLiteral("line-1"), FleetTableModel::StateColumn), QStringLiteral("online"));
    EXPECT_EQ(cell(screen, QStringLiteral("line-1"), FleetTableModel::UpdatedColumn), QStringLiteral("just now"));
    EXPECT_EQ(cell(screen, QStringLiteral("line-1"), FleetTableModel::DatabaseColumn), QStringLiteral("running · 5550"));
    EXPECT_EQ(cell(screen, QStringLiteral("line-2"), FleetTableModel::CoreServiceColumn), QStringLiteral("running · 12345"));
    // Two of three panels run 1.0.0.
    EXPECT_EQ(cell(screen, QStringLiteral("line-2"), FleetTableModel::ProgramVersionColumn),
              FleetTableModel::differsMark + QStringLiteral("0.9.8"));
    EXPECT_EQ(cell(screen, QStringLiteral("line-1"), FleetTableModel::ProgramVersionColumn), QStringLiteral("1.0.0"));
    EXPECT_EQ(labelText(screen, QLatin1String(Names::summary)), QStringLiteral("3 panels · 3 online · 0 offline"));
    EXPECT_EQ(labelText(screen, QLatin1String(Names::reportingStatus)),
              QStringLiteral("Reporting to %1 as plant-a/GUI-PANEL").arg(broker.address()));

    // Sorted by host, then by a click on the "Host" header the other way round.
    EXPECT_EQ(shownHosts(screen), (QStringList{kHost, QStringLiteral("line-1"), QStringLiteral("line-2")}));
    auto *table = screen->findChild<QTableView *>(QLatin1String(Names::table));
    QHeaderView *header = table->horizontalHeader();
    // The click lands 10 px inside the Host section, at the header's mid-height. Clicking the
    // header that is already sorted ascending reverses the order.
    const int hostX = header->sectionViewportPosition(FleetTableModel::HostColumn) + 10;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(hostX, header->height() / 2));
    EXPECT_EQ(shownHosts(screen), (QStringList{QStringLiteral("line-2"), QStringLiteral("line-1"), kHost}));

    auto *filter = screen->findChild<QLineEdit *>(QLatin1String(Names::filterEdit));
    // Typed as keys, the filter matches line-2's version text only, and the summary then adds "· 1
    // shown".
    QTest::keyClicks(filter, QStringLiteral("0.9.8"));
    EXPECT_EQ(shownHosts(screen), QStringList{QStringLiteral("line-2")});
    EXPECT_EQ(labelText(screen, QLatin1String(Names::summary)), QStringLiteral("3 panels · 3 online · 0 offline · 1 shown"));
    // Cleared so the checks below see every row again.
    filter->clear();

    screen->findChild<QCheckBox *>(QLatin1String(Names::allSitesCheck))->setChecked(true);
    // A fourth row appears for plant-b's remote-1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->model()->rowCount() == 4; }, kBrokerWaitMs));
    EXPECT_EQ(screen->model()->rowOf(FleetTopic::PanelKey{QStringLiteral("plant-b"), QStringLiteral("remote-1")}) >= 0, true);

    // Killing the simulated panels' process means they do not go offline on their own; per the
    // test name, they go offline through their wills, which must reach the table.
    panels.kill();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return cell(screen, QStringLiteral("line-1"), FleetTableModel::StateColumn) == QLatin1String("offline") &&
                   cell(screen, QStringLiteral("line-2"), FleetTableModel::StateColumn) == QLatin1String("offline");
        },
        kBrokerWaitMs));
    // line-1's row was just updated by the offline state, so it reads "just now", and it keeps the
    // tool version it reported while online.
    EXPECT_EQ(cell(screen, QStringLiteral("line-1"), FleetTableModel::UpdatedColumn), QStringLiteral("just now"));
    EXPECT_EQ(cell(screen, QStringLiteral("line-1"), FleetTableModel::ToolVersionColumn), QStringLiteral("0.5.5"));
    EXPECT_EQ(labelText(screen, QLatin1String(Names::summary)), QStringLiteral("4 panels · 2 online · 2 offline"));

    // Away from the view, nothing stays subscribed; reporting goes on.
    const qsizetype unsubscribed = broker.log().count(QLatin1String("Received UNSUBSCRIBE"));
    shell->sideMenu()->homeAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return broker.log().count(QLatin1String("Received UNSUBSCRIBE")) > unsubscribed; }, kBrokerWaitMs));
    // Leaving the fleet view drops the subscriptions, yet the reporter stays online.
    EXPECT_TRUE(std::holds_alternative<FleetReportingOnline>(reporter.state()));
}

TEST_F(FleetScreenTest, AWrongPasswordIsSaidInTheSettingsAndTheLog_TheRestOfThePanelCarriesOn)
{
    const QString password = QStringLiteral("Right#Fleet-4410");
    const QString wrongPassword = QStringLiteral("Wrong#Fleet-8121");
    // The broker accepts only user "panel" with this password, so the first save with the other
    // password is refused.
    MqttBroker broker(MqttBroker::Options{{{QStringLiteral("panel"), password}}, false});
    ASSERT_TRUE(broker.isRunning()) << broker.startFailure().toStdString();
    createShell();
    FleetScreen *screen = openFleetView();
    ASSERT_NE(screen, nullptr);
    // Nothing is configured yet, so the view opens on its "off" page.
    EXPECT_NE(findVisible<QWidget>(screen, QLatin1String(Names::offPage)), nullptr);
    EXPECT_EQ(labelText(screen, QLatin1String(Names::reportingStatus)), QStringLiteral("Reporting is off"));

    clickAsOperator(findVisible<QPushButton>(screen, QLatin1String(Names::settingsButton)));
    saveSettings(broker, QStringLiteral("panel"), wrongPassword);
    // The same text is expected in the dialog and on the screen's reporting status, and its first
    // part also appears in the log line.
    const QString refused = QStringLiteral("The broker refused the user name or password. Trying again…");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return labelText(window.get(), QLatin1String(Names::dialogStatus)) == refused; }, kBrokerWaitMs))
        << labelText(window.get(), QLatin1String(Names::dialogStatus)).toStdString();
    EXPECT_EQ(labelText(screen, QLatin1String(Names::reportingStatus)), refused);
    EXPECT_TRUE(appLog.logs().contains(
        QStringLiteral("Fleet reporting: The broker refused the user name or password (%1)\n").arg(broker.address())));
    // After a refusal the password field is left empty.
    EXPECT_TRUE(dialogField(Names::passwordEdit)->text().isEmpty());

    // The rest of the panel works as before while the reporter keeps trying.
    clickAsOperator(findVisible<QPushButton>(window.get(), QLatin1String(Names::closeButton)));
    // Navigating home and finding its screen shows the panel still responds while the reporter
    // keeps retrying.
    shell->sideMenu()->homeAction()->trigger();
    ASSERT_NE(waitForVisible(shell, QLatin1String(HomeObjectNames::screen)), nullptr);
    EXPECT_TRUE(std::holds_alternative<FleetReportingRetrying>(reporter.state()));

    screen = openFleetView();
    clickAsOperator(findVisible<QPushButton>(screen, QLatin1String(Names::settingsButton)));
    saveSettings(broker, QStringLiteral("panel"), password);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::holds_alternative<FleetReportingOnline>(reporter.state()); },
                                kBrokerWaitMs));
    EXPECT_EQ(labelText(window.get(), QLatin1String(Names::dialogStatus)),
              QStringLiteral("Reporting to %1 as plant-a/GUI-PANEL").arg(broker.address()));
    // Stored where they belong.
    const FleetSettings stored = test_support::runTask(FleetSettingsStore(bindings).load());
    EXPECT_EQ(stored.credentials, (FleetBrokerCredentials{QStringLiteral("panel"), password}));
    EXPECT_TRUE(stored.config.enabled);

    // Neither password, the right one or the wrong one, may appear in the operation log, the
    // settings file or the broker's log.
    test_support::SecretScan scan;
    scan.addSecrets({password, wrongPassword});
    scan.addLines(QStringLiteral("the operation log"), appLog.logs());
    scan.addFile(QStringLiteral("the settings file"), settingsDir.filePath(QStringLiteral("settings.ini")));
    scan.addText(QStringLiteral("the broker's log"), broker.log());
    EXPECT_EQ(scan.leaks(), QStringList());
}

TEST_F(FleetScreenTest, WithReportingOffNoConnectionIsOpened)
{
    MqttBroker broker;
    ASSERT_TRUE(broker.isRunning()) << broker.startFailure().toStdString();
    // Everything is set up but the switch.
    FleetSettings fleet = settingsFor(broker);
    // Everything is valid except the switch, and it is written to the settings before the shell is
    // created, so startFleetReporting reads it.
    fleet.config.enabled = false;
    fleet.config.write(settings);
    createShell();
    // Starting reporting with the switch off leaves the reporter off, yet it still holds the
    // loaded broker address.
    test_support::runTask(startFleetReporting(bindings));
    EXPECT_TRUE(std::holds_alternative<FleetReportingOff>(reporter.state()));
    EXPECT_EQ(reporter.settings().config.brokerAddress, broker.address());

    // The dashboard's poll hands its statuses over; they go nowhere.
    shell->router()->navigate(QStringLiteral("/home"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !labelText(shell, QLatin1String(HomeObjectNames::serviceStatus)).isEmpty() &&
               labelText(shell, QLatin1String(HomeObjectNames::serviceStatus)) != QLatin1String("unknown");
    }));
    FleetScreen *screen = openFleetView();
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(findVisible<QWidget>(screen, QLatin1String(Names::offPage)), nullptr);
    EXPECT_FALSE(reporter.isConnectionOpen());
    // A connection count of zero shows that neither the poll's statuses nor opening the view made
    // the reporter connect.
    EXPECT_EQ(broker.connectionCount(), 0) << broker.log().toStdString();

    // The same broker sees the panel once reporting is on.
    fleet.config.enabled = true;
    // Turning the switch on with the same settings makes the reporter connect to the same broker.
    reporter.configure(fleet);
    EXPECT_TRUE(QTest::qWaitFor([&] { return broker.connectionCount() > 0; }, kBrokerWaitMs));
}

} // namespace
