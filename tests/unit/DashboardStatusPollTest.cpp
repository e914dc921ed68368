/*
 * Tests DashboardStatusPoll: each refresh asks the fake CLI for the status of postgres, mosquitto
 * and tamso-core in that order, and publishes a DashboardStatusesRead state only when it differs
 * from the last one. The fixture collects each published state's text in `states`. Other cases are
 * a failed query (that service reads unknown), no tool (all read uninitialized), readings skipped
 * while polling is paused or the dashboard is unwanted, and a temporary database-initialising
 * status. With watchForStopsByThemselves given a guard, a service going from running to not
 * running is announced once through serviceStoppedByItself and written to the log. This does not
 * happen when an operator flow took the guard since the previous full reading, nor when a setting
 * turns notices off.
 */
#include "home/logic/bus_cli/DashboardStatusPoll.h"

#include "home/data/bus_cli/StackConstants.h"
#include "home/logic/bus_cli/BusCliState.h"
#include "home/logic/bus_cli/ServiceChangeGuard.h"
#include "home/logic/bus_cli/ServiceStopNotice.h"
#include "support/StackTestFixture.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using test_support::runTask;
using test_support::toolCall;

// Ten minutes, so only explicit refresh calls produce readings.
constexpr std::chrono::milliseconds kLongPeriod(600000);

class DashboardStatusPollTest : public test_support::StackTestFixture
{
protected:
    void SetUp() override
    {
        StackTestFixture::SetUp();
        // The state is a variant, so std::visit calls toString on whichever alternative it holds.
        QObject::connect(&poll, &StateHolderBase::stateChanged, [this] {
            states.append(std::visit([](const auto &state) { return state.toString(); }, poll.state()));
        });
    }

    void setStatuses(const QString &postgres, const QString &mosquitto, const QString &core)
    {
        stack.setServiceStatus(Stack::postgres, postgres);
        stack.setServiceStatus(Stack::mosquitto, mosquitto);
        stack.setServiceStatus(Stack::tamsoCore, core);
    }

    // Builds the text a published reading with these three statuses would have, for comparison
    // with `states`.
    static QString read(const QString &postgres, const QString &mosquitto, const QString &core)
    {
        return DashboardStatusesRead{{{Stack::postgres, postgres}, {Stack::mosquitto, mosquitto}, {Stack::tamsoCore, core}}}
            .toString();
    }

    bool stillWanted = true;
    DashboardStatusPoll poll{bindings(), kLongPeriod, [this] { return stillWanted; }};
    QStringList states;
};

TEST_F(DashboardStatusPollTest, EachReadingAsksTheServicesInOrderAndPublishesOnlyAChange)
{
    setStatuses(Stack::running, Stack::stopped, Stack::running);
    // Nothing has been read yet, so the poll still reports loading.
    EXPECT_TRUE(poll.isLoading());

    runTask(poll.refresh());
    // An identical second reading publishes nothing, so three refreshes give only two states.
    runTask(poll.refresh());
    stack.setServiceStatus(Stack::mosquitto, Stack::running);
    runTask(poll.refresh());

    EXPECT_EQ(states, (QStringList{read(Stack::running, Stack::stopped, Stack::running),
                                   read(Stack::running, Stack::running, Stack::running)}));
    const QStringList calls = stack.callTexts();
    // Guards the `mid(0, 3)` below so it compares three real calls.
    ASSERT_GE(calls.size(), 3);
    EXPECT_EQ(calls.mid(0, 3), (QStringList{toolCall(QStringLiteral("--status postgres")),
                                           toolCall(QStringLiteral("--status mosquitto")),
                                           toolCall(QStringLiteral("--status tamso-core"))}));
}

TEST_F(DashboardStatusPollTest, AQueryThatFailsShowsItsServiceUnknownAndNoToolShowsEveryServiceUninitialized)
{
    setStatuses(Stack::running, Stack::running, Stack::running);
    // Only mosquitto's query fails, so the other two are still read as running.
    stack.addFault(test_support::failingCommand({QStringLiteral("--status"), Stack::mosquitto}));
    runTask(poll.refresh());
    EXPECT_EQ(states.value(0), read(Stack::running, Stack::unknownStatus, Stack::running));

    // With the tool information gone, every service reads uninitialized.
    appInfor.cliInfor.reset();
    runTask(poll.refresh());
    EXPECT_EQ(states.value(1), read(Stack::uninitialized, Stack::uninitialized, Stack::uninitialized));
}

TEST_F(DashboardStatusPollTest, PausedOrNoLongerWantedItAsksNothingMore)
{
    setStatuses(Stack::running, Stack::running, Stack::running);
    // While paused, a refresh sends no query and publishes nothing, so the poll stays loading.
    statusPollingPause.pause();
    runTask(poll.refresh());
    statusPollingPause.resume();
    EXPECT_TRUE(stack.callTexts().isEmpty());
    EXPECT_TRUE(poll.isLoading());

    stillWanted = false;
    runTask(poll.refresh());
    EXPECT_LE(stack.callTexts().size(), 1) << "a reading stops at its next query";
    // An abandoned reading publishes no state, even if one query went out.
    EXPECT_TRUE(states.isEmpty());
}

TEST_F(DashboardStatusPollTest, TheDatabaseShowsItIsInitialisedUntilTheNextReading)
{
    setStatuses(Stack::stopped, Stack::stopped, Stack::stopped);
    runTask(poll.refresh());
    // Replaces only postgres's status with the initialising message and publishes that as its own
    // state. The next refresh reads stopped again, which differs, so it is published.
    poll.showDatabaseInitializing();
    EXPECT_EQ(poll.statuses().value(Stack::postgres), InstallingBusCli::initializingMessage);
    runTask(poll.refresh());
    EXPECT_EQ(states, (QStringList{read(Stack::stopped, Stack::stopped, Stack::stopped),
                                   read(InstallingBusCli::initializingMessage, Stack::stopped, Stack::stopped),
                                   read(Stack::stopped, Stack::stopped, Stack::stopped)}));
}

TEST_F(DashboardStatusPollTest, AServiceStoppedBehindThePanelsBackIsAnnouncedOnceButNotOneTheOperatorStopped)
{
    ServiceChangeGuard operatorChanges;
    // Operator flows claim this guard; the poll uses it to tell their stops from others.
    poll.watchForStopsByThemselves(&operatorChanges);
    QStringList announced;
    QObject::connect(&poll, &DashboardStatusPoll::serviceStoppedByItself,
                     [&](const QString &service, const QString &status) { announced.append(service + ": " + status); });
    setStatuses(Stack::running, Stack::running, Stack::running);
    runTask(poll.refresh());

    // The core dies: one notice, however often it is read stopped.
    stack.setServiceStatus(Stack::tamsoCore, Stack::stopped);
    runTask(poll.refresh());
    // The repeated stopped reading adds no notice: only a change from running is announced.
    runTask(poll.refresh());
    EXPECT_EQ(announced, QStringList{QStringLiteral("tamso-core: stopped")});

    // It runs again, then dies again: announced again.
    stack.setServiceStatus(Stack::tamsoCore, Stack::running);
    runTask(poll.refresh());
    // Uninitialized also counts as stopped, so this second transition is announced with its
    // status.
    stack.setServiceStatus(Stack::tamsoCore, Stack::uninitialized);
    runTask(poll.refresh());
    EXPECT_EQ(announced, (QStringList{QStringLiteral("tamso-core: stopped"), QStringLiteral("tamso-core: uninitialized")}));

    // The operator stops the database from the panel: no notice, during the
    // flow or after it.
    announced.clear();
    {
        std::optional<ServiceChangeGuard::Pass> pass = operatorChanges.tryBegin();
        ASSERT_TRUE(pass);
        // The guard is held during this reading and while postgres is stopped, so the stopped
        // reading after the block is not announced.
        runTask(poll.refresh()); // read while the flow is at work, before it stopped anything
        stack.setServiceStatus(Stack::postgres, Stack::stopped);
    }
    runTask(poll.refresh());
    // The guard is taken and released between two readings with no reading inside. Even so,
    // mosquitto's stop is not announced.
    stack.setServiceStatus(Stack::mosquitto, Stack::stopped);
    {
        std::optional<ServiceChangeGuard::Pass> pass = operatorChanges.tryBegin();
        ASSERT_TRUE(pass);
    }
    runTask(poll.refresh());
    EXPECT_EQ(announced, QStringList());

    // A reading that began while a flow worked and ended after it is no
    // starting point either.
    setStatuses(Stack::running, Stack::running, Stack::running);
    runTask(poll.refresh());
    // The second identical reading gives a clean starting point with all three running.
    runTask(poll.refresh());
    {
        std::optional<ServiceChangeGuard::Pass> pass = operatorChanges.tryBegin();
        ASSERT_TRUE(pass);
        // The reading starts while the pass is held, and the pass is released before it finishes.
        // It is then not used as a baseline, so mosquitto stopped at the next reading is not
        // announced.
        QCoro::Task<> reading = poll.refresh(); // its first query is under way
        pass.reset();
        runTask(std::move(reading));
    }
    stack.setServiceStatus(Stack::mosquitto, Stack::stopped);
    runTask(poll.refresh());
    EXPECT_EQ(announced, QStringList());
}

TEST_F(DashboardStatusPollTest, EachNoticeOfAServiceThatStoppedByItselfIsAlsoAnOperationLogLine)
{
    ServiceChangeGuard operatorChanges;
    poll.watchForStopsByThemselves(&operatorChanges);
    QStringList notices;
    QObject::connect(&poll, &DashboardStatusPoll::serviceStoppedByItself,
                     [&](const QString &service, const QString &status) {
                         // Builds the same title and message as the desktop notice, to compare
                         // with the log lines.
                         const ServiceStopNotice notice = serviceStopNotice(service, status);
                         notices.append(notice.title + QStringLiteral(": ") + notice.message + QLatin1Char('\n'));
                     });
    const auto noticeLines = [this] { return logLines().filter(QStringLiteral(" was not stopped from this panel.")); };
    setStatuses(Stack::running, Stack::running, Stack::running);
    runTask(poll.refresh());

    // Two die at once, then the first again after it ran: one line each, in
    // the dashboard's order, with the desktop notice's own words.
    setStatuses(Stack::stopped, Stack::running, Stack::uninitialized);
    runTask(poll.refresh());
    runTask(poll.refresh());
    stack.setServiceStatus(Stack::postgres, Stack::running);
    runTask(poll.refresh());
    stack.setServiceStatus(Stack::postgres, Stack::stopped);
    runTask(poll.refresh());

    const QStringList expected{
        QStringLiteral("Database stopped: Database is now \"stopped\". It was running and was not stopped from this "
                       "panel.\n"),
        QStringLiteral("Core service stopped: Core service is now \"uninitialized\". It was running and was not "
                       "stopped from this panel.\n"),
        QStringLiteral("Database stopped: Database is now \"stopped\". It was running and was not stopped from this "
                       "panel.\n"),
    };
    EXPECT_EQ(noticeLines(), expected);
    EXPECT_EQ(notices, expected);

    // A stop by the operator's own flow is no notice and no line.
    stack.setServiceStatus(Stack::postgres, Stack::running);
    runTask(poll.refresh());
    {
        std::optional<ServiceChangeGuard::Pass> pass = operatorChanges.tryBegin();
        ASSERT_TRUE(pass);
        // Stopped while the operator's pass is held, so no line is added.
        stack.setServiceStatus(Stack::mosquitto, Stack::stopped);
    }
    runTask(poll.refresh());
    EXPECT_EQ(noticeLines(), expected);
}

TEST_F(DashboardStatusPollTest, AFailedReadingIsNoStopAndTheSettingTurnsTheNoticesOff)
{
    ServiceChangeGuard operatorChanges;
    poll.watchForStopsByThemselves(&operatorChanges);
    int announced = 0;
    QObject::connect(&poll, &DashboardStatusPoll::serviceStoppedByItself, [&] { ++announced; });
    setStatuses(Stack::running, Stack::running, Stack::running);
    runTask(poll.refresh());
    // Every `--status` query fails here, so this reading shows unknown statuses.
    stack.addFault(test_support::failingCommand({QStringLiteral("--status")}));
    runTask(poll.refresh());
    stack.clearFaults();
    // Back to running after a failed reading: the change to unknown was never announced as a stop.
    runTask(poll.refresh());
    EXPECT_EQ(poll.statuses().value(Stack::tamsoCore), Stack::running);
    EXPECT_EQ(announced, 0);

    // Set before `quiet` is built; that poll then neither announces nor logs the core's stop.
    setSetting(QLatin1String(AppSettings::kNotifyServiceStops), QStringLiteral("false"));
    DashboardStatusPoll quiet{bindings(), kLongPeriod, [] { return true; }};
    quiet.watchForStopsByThemselves(&operatorChanges);
    QObject::connect(&quiet, &DashboardStatusPoll::serviceStoppedByItself, [&] { ++announced; });
    runTask(quiet.refresh());
    stack.setServiceStatus(Stack::tamsoCore, Stack::stopped);
    runTask(quiet.refresh());
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(logLines().filter(QStringLiteral(" stopped: ")), QStringList());
}

} // namespace
