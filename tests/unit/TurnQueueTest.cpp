#include "common/TurnQueue.h"

#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <QStringList>
#include <QTimer>

#include <chrono>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// Takes a turn, notes its start, waits `hold`, notes its end, and optionally
// throws while holding the turn.
QCoro::Task<> holdTurn(TurnQueue *queue, QStringList *events, QString name, std::chrono::milliseconds hold, bool fail)
{
    const TurnQueue::Turn turn = co_await queue->next();
    *events << name + QStringLiteral(" start");
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(hold);
    co_await timer;
    *events << name + QStringLiteral(" end");
    if (fail)
        throw std::runtime_error("failed while holding the turn");
}

QCoro::Task<> allOf(QCoro::Task<> first, QCoro::Task<> second, QCoro::Task<> third)
{
    for (QCoro::Task<> *task : {&first, &second, &third}) {
        try {
            co_await std::move(*task);
        } catch (const std::exception &) {
        }
    }
}

TEST(TurnQueueTest, ServesTurnsInRequestOrderAndPassesOnAfterAFailure)
{
    TurnQueue queue;
    QStringList events;
    // The first holds its turn longest and fails: the others still wait for it
    // and then go on in the order they asked.
    auto first = holdTurn(&queue, &events, QStringLiteral("a"), 60ms, true);
    auto second = holdTurn(&queue, &events, QStringLiteral("b"), 1ms, false);
    auto third = holdTurn(&queue, &events, QStringLiteral("c"), 1ms, false);
    EXPECT_TRUE(queue.isBusy());
    EXPECT_EQ(queue.waitingCount(), 2);

    test_support::runTask(allOf(std::move(first), std::move(second), std::move(third)));

    EXPECT_EQ(events, QStringList({QStringLiteral("a start"), QStringLiteral("a end"), QStringLiteral("b start"),
                                   QStringLiteral("b end"), QStringLiteral("c start"), QStringLiteral("c end")}));
    EXPECT_FALSE(queue.isBusy());
    EXPECT_EQ(queue.waitingCount(), 0);
}

TEST(TurnQueueTest, AQueueDestroyedWhileInUseReleasesTheHeldTurnSafelyAndFailsTheWaiters)
{
    auto *queue = new TurnQueue;
    QStringList events;
    auto holder = holdTurn(queue, &events, QStringLiteral("a"), 30ms, false);
    auto waiter = holdTurn(queue, &events, QStringLiteral("b"), 1ms, false);
    ASSERT_EQ(queue->waitingCount(), 1);

    // The owner goes away while "a" holds its turn and "b" waits for it.
    delete queue;

    test_support::runTask(std::move(holder));
    EXPECT_EQ(test_support::failureText(std::move(waiter)),
              QStringLiteral("The queue was closed before this request had its turn"));
    EXPECT_EQ(events, QStringList({QStringLiteral("a start"), QStringLiteral("a end")}));
}

} // namespace
