#include "home/data/bus_cli/CliStatusPollingPause.h"
#include "common/AppException.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <QTimer>

#include <vector>

namespace {

// Records the count each listener call saw; removed again at the end.
class PauseRecorder
{
public:
    PauseRecorder()
        : m_id(addCliStatusPollingPauseListener([this] { seen.push_back(cliStatusPollingPauseCount()); }))
    {}
    ~PauseRecorder() { removeCliStatusPollingPauseListener(m_id); }

    std::vector<int> seen;

private:
    CliStatusPollingPauseListenerId m_id;
};

// An action that waits until its gate's timer fires. The gate must be running
// (an idle timer does not hold the action); `start(0)` opens it.
QCoro::Task<int> waitForGate(QTimer *gate, int result)
{
    auto timer = qCoro(gate);
    co_await timer.waitForTimeout();
    co_return result;
}

class CliStatusPollingPauseTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(cliStatusPollingPauseCount(), 0); }
    void TearDown() override { EXPECT_EQ(cliStatusPollingPauseCount(), 0); }
};

TEST_F(CliStatusPollingPauseTest, ResultAndFailurePassThroughAndAlwaysResume)
{
    PauseRecorder recorder;
    int countInside = -1;
    const int result = test_support::runTask(runWithCliStatusPollingPaused([&countInside]() -> QCoro::Task<int> {
        countInside = cliStatusPollingPauseCount();
        co_return 42;
    }));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(countInside, 1);

    const auto failure = test_support::failureText(runWithCliStatusPollingPaused([]() -> QCoro::Task<> {
        const std::chrono::milliseconds moment(1);
        co_await QCoro::sleepFor(moment);
        throw TextFailure(QStringLiteral("download failed"));
    }));
    EXPECT_EQ(failure, QStringLiteral("download failed"));
    EXPECT_EQ(cliStatusPollingPauseCount(), 0);
    EXPECT_EQ(recorder.seen, (std::vector<int>{1, 0, 1, 0}));
}

TEST_F(CliStatusPollingPauseTest, OverlappingActionsResumeOnlyAfterBoth)
{
    PauseRecorder recorder;
    QTimer firstGate;
    QTimer secondGate;
    for (QTimer *gate : {&firstGate, &secondGate}) {
        gate->setSingleShot(true);
        gate->start(std::chrono::hours(1));
    }

    auto first = runWithCliStatusPollingPaused([&firstGate] { return waitForGate(&firstGate, 1); });
    auto second = runWithCliStatusPollingPaused([&secondGate] { return waitForGate(&secondGate, 2); });
    EXPECT_EQ(cliStatusPollingPauseCount(), 2);

    firstGate.start(0);
    EXPECT_EQ(test_support::runTask(std::move(first)), 1);
    EXPECT_EQ(cliStatusPollingPauseCount(), 1);

    secondGate.start(0);
    EXPECT_EQ(test_support::runTask(std::move(second)), 2);
    EXPECT_EQ(recorder.seen, (std::vector<int>{1, 2, 1, 0}));
}

TEST_F(CliStatusPollingPauseTest, NestedActionsResumeOnlyAfterTheOuterEnds)
{
    int countInInner = -1;
    int countAfterInner = -1;
    test_support::runTask(runWithCliStatusPollingPaused([&]() -> QCoro::Task<> {
        const auto inner = [&]() -> QCoro::Task<> {
            countInInner = cliStatusPollingPauseCount();
            co_return;
        };
        co_await runWithCliStatusPollingPaused(inner);
        countAfterInner = cliStatusPollingPauseCount();
    }));
    EXPECT_EQ(countInInner, 2);
    EXPECT_EQ(countAfterInner, 1);
}

TEST_F(CliStatusPollingPauseTest, ResumeWithoutPauseStaysAtZeroAndNotifies)
{
    PauseRecorder recorder;
    resumeCliStatusPolling();
    resumeCliStatusPolling();
    EXPECT_EQ(cliStatusPollingPauseCount(), 0);
    EXPECT_EQ(recorder.seen, (std::vector<int>{0, 0}));
}

TEST_F(CliStatusPollingPauseTest, ListenersRunInOrderAndRemovedOnesAreNotCalled)
{
    std::vector<QString> calls;
    const auto first = addCliStatusPollingPauseListener([&calls] { calls.push_back(QStringLiteral("first")); });
    const auto second = addCliStatusPollingPauseListener([&calls] { calls.push_back(QStringLiteral("second")); });

    pauseCliStatusPolling();
    EXPECT_EQ(calls, (std::vector<QString>{"first", "second"}));

    removeCliStatusPollingPauseListener(first);
    resumeCliStatusPolling();
    EXPECT_EQ(calls, (std::vector<QString>{"first", "second", "second"}));

    // Removing during a notification takes effect from the next one.
    CliStatusPollingPauseListenerId selfRemoving = 0;
    selfRemoving = addCliStatusPollingPauseListener([&] {
        calls.push_back(QStringLiteral("self-removing"));
        removeCliStatusPollingPauseListener(selfRemoving);
    });
    calls.clear();
    pauseCliStatusPolling();
    resumeCliStatusPolling();
    EXPECT_EQ(calls, (std::vector<QString>{"second", "self-removing", "second"}));
    removeCliStatusPollingPauseListener(second);
}

} // namespace
