/*
 * Tests DashboardServiceRuns, which starts and stops the stack's services through a BusCliCubit,
 * reads them again through a DashboardStatusPoll, and claims a ServiceChangeGuard through a
 * callback before each run. The fixture counts claims, records each busyChanged value, and shares
 * one `stillWanted` flag between poll and runs to stand for a dashboard going away. readStatuses
 * sets the fake stack and then refreshes the poll. This means allRunning, anyRunning and
 * portServicesRunning reflect the last reading, not the live stack. The tests cover start and
 * stop, runs with nothing to do or with the services held elsewhere, stops that cannot finish, and
 * a dashboard gone during a stop.
 */
#include "home/logic/bus_cli/DashboardServiceRuns.h"

#include "home/data/bus_cli/StackConstants.h"
#include "home/logic/bus_cli/BusCliCubit.h"
#include "home/logic/bus_cli/DashboardStatusPoll.h"
#include "support/StackTestFixture.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using StopKind = DashboardStopOutcome::Kind;
using test_support::runTask;

// Ten minutes, far longer than a test, so readings here come from explicit refresh calls.
constexpr std::chrono::milliseconds kLongPeriod(600000);

// A dashboard without its widgets: the poll, the runs over a real installation
// flow (without the core service's sign-in), and a guard they claim.
class DashboardServiceRunsTest : public test_support::StackTestFixture
{
protected:
    void SetUp() override
    {
        StackTestFixture::SetUp();
        stack.setBusService(QStringLiteral("TamsoBUS"), BusServiceState::Running);
        // Each emission logs the busy flag, so one full run shows as `true, false`.
        QObject::connect(&runs, &DashboardServiceRuns::busyChanged, [this] { busyChanges << runs.isBusy(); });
    }

    void setStatuses(const QString &database, const QString &data, const QString &core)
    {
        stack.setServiceStatus(Stack::postgres, database);
        stack.setServiceStatus(Stack::mosquitto, data);
        stack.setServiceStatus(Stack::tamsoCore, core);
    }
    // The statuses as the dashboard last read them.
    void readStatuses(const QString &database, const QString &data, const QString &core)
    {
        setStatuses(database, data, core);
        runTask(poll.refresh());
    }

    bool stillWanted = true;
    ServiceChangeGuard guard;
    int claims = 0;
    DashboardStatusPoll poll{bindings(), kLongPeriod, [this] { return stillWanted; }};
    BusCliCubit busCli{bindings()};
    // Declared after `poll` and `busCli`, so both exist when the runs take their addresses.
    DashboardServiceRuns runs{&busCli, nullptr, &poll,
                              [this] {
                                  // Counted on every attempt, including one that finds the guard
                                  // taken and gets an empty pass.
                                  ++claims;
                                  return guard.tryBegin();
                              },
                              [this] { return stillWanted; }};
    QList<bool> busyChanges;
};

TEST_F(DashboardServiceRunsTest, TheButtonsFollowTheStatusesLastRead)
{
    const QString running = Stack::running;
    const QString stopped = Stack::stopped;
    const struct
    {
        QString database, data, core;
        // The table shows that ports depend on the database and data services only:
        // running/running/stopped still gives true, and running/stopped/running gives false.
        bool all, any, ports;
    } cases[] = {
        {running, running, running, true, true, true},    {running, running, stopped, false, true, true},
        {running, stopped, running, false, true, false},  {stopped, stopped, running, false, true, false},
        {stopped, stopped, stopped, false, false, false},
    };
    EXPECT_FALSE(runs.anyRunning()) << "nothing is known before the first reading";
    for (const auto &example : cases) {
        const QStringList statuses{example.database, example.data, example.core};
        SCOPED_TRACE(statuses.join(QLatin1Char(' ')).toStdString());
        readStatuses(example.database, example.data, example.core);
        EXPECT_EQ(runs.allRunning(), example.all);
        EXPECT_EQ(runs.anyRunning(), example.any);
        EXPECT_EQ(runs.portServicesRunning(), example.ports);
    }
}

TEST_F(DashboardServiceRunsTest, StartThenStopChangeTheStackAndReadItAgain)
{
    readStatuses(Stack::stopped, Stack::stopped, Stack::stopped);

    runTask(runs.start());
    EXPECT_TRUE(runs.allRunning());
    EXPECT_EQ(busyChanges, (QList<bool>{true, false}));
    EXPECT_FALSE(guard.isBusy()) << "the services are free once the run has ended";

    // A completed stop gives Stopped with empty text.
    EXPECT_EQ(runTask(runs.stop()), (DashboardStopOutcome{StopKind::Stopped, {}}));
    EXPECT_FALSE(runs.anyRunning());
    EXPECT_EQ(stack.serviceStatus(Stack::tamsoCore), Stack::stopped);
    EXPECT_EQ(busyChanges, (QList<bool>{true, false, true, false}));
    // One claim per run: one for the start and one for the stop.
    EXPECT_EQ(claims, 2);
}

TEST_F(DashboardServiceRunsTest, NothingToDoOrAnotherFlowRunningChangesNothing)
{
    // All running: a start has nothing to do; all stopped: nor has a stop.
    readStatuses(Stack::running, Stack::running, Stack::running);
    stack.clearCalls();
    // Everything already reads running, so no claim is made; `claims` stays 0 through the stop as
    // well.
    runTask(runs.start());
    readStatuses(Stack::stopped, Stack::stopped, Stack::stopped);
    EXPECT_EQ(runTask(runs.stop()), DashboardStopOutcome{});
    EXPECT_EQ(claims, 0);

    // Another flow holds the services.
    std::optional<ServiceChangeGuard::Pass> otherFlow = guard.tryBegin();
    stack.clearCalls();
    runTask(runs.start());
    EXPECT_EQ(claims, 1);
    EXPECT_TRUE(busyChanges.isEmpty());
    EXPECT_TRUE(stack.callTexts().filter(QStringLiteral("--start")).isEmpty());
    EXPECT_EQ(stack.serviceStatus(Stack::postgres), Stack::stopped);
}

TEST_F(DashboardServiceRunsTest, AStopThatCannotDoWhatWasAskedSaysWhy)
{
    // A start still under way: nothing is stopped.
    readStatuses(Stack::running, Stack::running, Stack::stopped);
    // Not awaited yet, so the start is under way and the runs report busy.
    QCoro::Task<> starting = runs.start();
    ASSERT_TRUE(runs.isBusy());
    EXPECT_EQ(runTask(runs.stop()),
              (DashboardStopOutcome{StopKind::StillRunning,
                                    QStringLiteral("The services are still being started or stopped. Try again when "
                                                   "that has finished.")}));
    runTask(std::move(starting));
    ASSERT_TRUE(runs.allRunning());
    EXPECT_TRUE(stack.callTexts().filter(QStringLiteral("--stop")).isEmpty());

    // With polling paused the services stop, but the dashboard cannot see it.
    statusPollingPause.pause();
    const DashboardStopOutcome unread = runTask(runs.stop());
    // Resumed before the checks so the pause count is back to zero for the rest of the test.
    statusPollingPause.resume();
    EXPECT_EQ(unread.kind, StopKind::StatusUnread);
    EXPECT_TRUE(unread.text.startsWith(QStringLiteral("The services were asked to stop, but their status cannot be "
                                                      "read")))
        << unread.text.toStdString();
    EXPECT_EQ(stack.serviceStatus(Stack::tamsoCore), Stack::stopped);
}

TEST_F(DashboardServiceRunsTest, ADashboardThatWentAwayIsNotReadAgain)
{
    readStatuses(Stack::running, Stack::running, Stack::running);
    stack.clearCalls();
    // The flag drops on the cubit's first state change, that is, once the stop has begun.
    QObject::connect(&busCli, &StateHolderBase::stateChanged, [this] { stillWanted = false; });

    // An unwanted dashboard gets the default outcome, not Stopped, though the stop itself runs and
    // the guard is released.
    EXPECT_EQ(runTask(runs.stop()), DashboardStopOutcome{});
    EXPECT_EQ(stack.serviceStatus(Stack::tamsoCore), Stack::stopped) << "a stop begun is carried out";
    EXPECT_FALSE(guard.isBusy());
    const QStringList calls = stack.callTexts();
    // Walks back from the end to the last call that contains `--stop`.
    qsizetype lastStop = calls.size() - 1;
    while (lastStop >= 0 && !calls.at(lastStop).contains(QLatin1String("--stop")))
        --lastStop;
    ASSERT_GE(lastStop, 0);
    // No reading after the last stop.
    EXPECT_TRUE(calls.mid(lastStop + 1).filter(QStringLiteral("--status")).isEmpty());
}

} // namespace
