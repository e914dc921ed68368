/*
 * Tests a counter that holds CLI status polling paused: runWithCliStatusPollingPaused raises it
 * for the length of an awaited action and lowers it when the action ends, with a result or with an
 * exception. PauseRecorder adds a listener that logs the count at each notification, so each
 * expected `seen` vector traces the order of pauses and resumes. Overlapping and nested actions
 * must keep the count above zero until the last one ends. A resume at zero stays at zero, and
 * listeners run in the order they were added. TearDown requires every test to leave the count at
 * zero.
 */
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
    // The listener captures `this`, so the destructor removes it before the recorder and its
    // `seen` vector go away.
    explicit PauseRecorder(CliStatusPollingPause &pause)
        : m_pause(pause)
        , m_id(pause.addListener([this] { seen.push_back(m_pause.count()); }))
    {}
    ~PauseRecorder() { m_pause.removeListener(m_id); }

    std::vector<int> seen;

private:
    CliStatusPollingPause &m_pause;
    CliStatusPollingPauseListenerId m_id;
};

// An action that waits until its gate's timer fires. The gate must be running
// (an idle timer does not hold the action); `start(0)` opens it.
QCoro::Task<int> waitForGate(QTimer *gate, int result)
{
    // The gate must already be running; `start(0)` restarts it with a zero interval, so it fires
    // on the next turn of the event loop and ends the wait.
    auto timer = qCoro(gate);
    co_await timer.waitForTimeout();
    co_return result;
}

class CliStatusPollingPauseTest : public ::testing::Test
{
protected:
    void TearDown() override { EXPECT_EQ(pause.count(), 0); }

    CliStatusPollingPause pause;
};

TEST_F(CliStatusPollingPauseTest, ResultAndFailurePassThroughAndAlwaysResume)
{
    PauseRecorder recorder(pause);
    // -1 can never be a count, so it shows whether the body ran at all.
    int countInside = -1;
    const int result =
        test_support::runTask(runWithCliStatusPollingPaused(&pause, [this, &countInside]() -> QCoro::Task<int> {
            countInside = pause.count();
            co_return 42;
        }));
    EXPECT_EQ(result, 42);
    // The count is 1 inside because the pause is taken before the body runs.
    EXPECT_EQ(countInside, 1);

    const auto failure = test_support::failureText(runWithCliStatusPollingPaused(&pause, []() -> QCoro::Task<> {
        const std::chrono::milliseconds moment(1);
        // Sleeping first makes the throw come from a resumed coroutine, not from the first
        // synchronous step.
        co_await QCoro::sleepFor(moment);
        throw TextFailure(QStringLiteral("download failed"));
    }));
    EXPECT_EQ(failure, QStringLiteral("download failed"));
    EXPECT_EQ(pause.count(), 0);
    // Each of the two runs gives one pause (1) and one resume (0).
    EXPECT_EQ(recorder.seen, (std::vector<int>{1, 0, 1, 0}));
}

TEST_F(CliStatusPollingPauseTest, OverlappingActionsResumeOnlyAfterBoth)
{
    PauseRecorder recorder(pause);
    QTimer firstGate;
    QTimer secondGate;
    for (QTimer *gate : {&firstGate, &secondGate}) {
        gate->setSingleShot(true);
        // An hour keeps each gate running but unfired until the test restarts it with 0.
        gate->start(std::chrono::hours(1));
    }

    auto first = runWithCliStatusPollingPaused(&pause, [&firstGate] { return waitForGate(&firstGate, 1); });
    auto second = runWithCliStatusPollingPaused(&pause, [&secondGate] { return waitForGate(&secondGate, 2); });
    // Neither task has been awaited yet, but the count is already 2, so the pause is taken when
    // the wrapper is called.
    EXPECT_EQ(pause.count(), 2);

    firstGate.start(0);
    EXPECT_EQ(test_support::runTask(std::move(first)), 1);
    EXPECT_EQ(pause.count(), 1);

    secondGate.start(0);
    EXPECT_EQ(test_support::runTask(std::move(second)), 2);
    // Pauses give 1 and 2; the two ends give 1 and then 0.
    EXPECT_EQ(recorder.seen, (std::vector<int>{1, 2, 1, 0}));
}

TEST_F(CliStatusPollingPauseTest, NestedActionsResumeOnlyAfterTheOuterEnds)
{
    int countInInner = -1;
    int countAfterInner = -1;
    test_support::runTask(runWithCliStatusPollingPaused(&pause, [&]() -> QCoro::Task<> {
        const auto inner = [&]() -> QCoro::Task<> {
            countInInner = pause.count();
            co_return;
        };
        CliStatusPollingPause *const paused = &pause;
        co_await runWithCliStatusPollingPaused(paused, inner);
        countAfterInner = pause.count();
    }));
    // Inner and outer pauses stack to 2, and the inner end only drops the count back to 1.
    EXPECT_EQ(countInInner, 2);
    EXPECT_EQ(countAfterInner, 1);
}

TEST_F(CliStatusPollingPauseTest, ResumeWithoutPauseStaysAtZeroAndNotifies)
{
    PauseRecorder recorder(pause);
    // Each resume at zero still notifies, which gives `{0, 0}`.
    pause.resume();
    pause.resume();
    EXPECT_EQ(pause.count(), 0);
    EXPECT_EQ(recorder.seen, (std::vector<int>{0, 0}));
}

TEST_F(CliStatusPollingPauseTest, ListenersRunInOrderAndRemovedOnesAreNotCalled)
{
    std::vector<QString> calls;
    const auto first = pause.addListener([&calls] { calls.push_back(QStringLiteral("first")); });
    const auto second = pause.addListener([&calls] { calls.push_back(QStringLiteral("second")); });

    pause.pause();
    EXPECT_EQ(calls, (std::vector<QString>{"first", "second"}));

    pause.removeListener(first);
    pause.resume();
    EXPECT_EQ(calls, (std::vector<QString>{"first", "second", "second"}));

    // Removing during a notification takes effect from the next one.
    CliStatusPollingPauseListenerId selfRemoving = 0;
    selfRemoving = pause.addListener([&] {
        calls.push_back(QStringLiteral("self-removing"));
        pause.removeListener(selfRemoving);
    });
    calls.clear();
    pause.pause();
    pause.resume();
    // The pause notifies "second" and then "self-removing", which removes itself; the resume
    // reaches only "second".
    EXPECT_EQ(calls, (std::vector<QString>{"second", "self-removing", "second"}));
    // The remaining listener refers to the local `calls`, so it is removed before the test
    // returns.
    pause.removeListener(second);
}

} // namespace
