#include "common/StateHolder.h"

#include "support/RecordingObserver.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

struct Idle
{
    QString toString() const { return QStringLiteral("Idle()"); }
    friend bool operator==(const Idle &, const Idle &) = default;
};

struct Loaded
{
    int count = 0;
    QString toString() const { return QStringLiteral("Loaded(count: %1)").arg(count); }
    friend bool operator==(const Loaded &, const Loaded &) = default;
};

using CounterStates = std::variant<Idle, Loaded>;

class CounterHolder : public StateHolder<CounterStates>
{
public:
    CounterHolder()
        : StateHolder(QStringLiteral("CounterHolder"), Idle{})
    {}
    using StateHolder::publish;
    using StateHolder::reportError;
};

class StateHolderTest : public ::testing::Test
{
protected:
    test_support::RecordingObserver observer;
};

TEST_F(StateHolderTest, PublishesChangesOnceAndReportsThemToTheObserver)
{
    CounterHolder holder;
    int emitted = 0;
    QObject::connect(&holder, &StateHolderBase::stateChanged, [&] { ++emitted; });

    holder.publish(Loaded{3});
    holder.publish(Loaded{3}); // equal to the current state: ignored
    holder.publish(Idle{});

    EXPECT_EQ(emitted, 2);
    EXPECT_TRUE(holder.is<Idle>());
    ASSERT_EQ(observer.lines.size(), 2);
    EXPECT_EQ(
        observer.lines[0],
        QStringLiteral("onChange -- CounterHolder, Change { currentState: Idle(), nextState: Loaded(count: 3) }"));
    EXPECT_EQ(
        observer.lines[1],
        QStringLiteral("onChange -- CounterHolder, Change { currentState: Loaded(count: 3), nextState: Idle() }"));
}

TEST_F(StateHolderTest, ReportsErrorsToTheObserver)
{
    CounterHolder holder;
    holder.reportError(QStringLiteral("boom"));
    EXPECT_EQ(observer.lines, QStringList{QStringLiteral("onError -- CounterHolder, boom")});
}

} // namespace
