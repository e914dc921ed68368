#include "home/presentation/widgets/ConnectivityIndicator.h"

#include "common/ConnectivityService.h"
#include "home/logic/connectivity/ConnectivityCubit.h"
#include "support/FakeNetworkLink.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QTest>

#include <qcoro/qcorosignal.h>

namespace {

using test_support::FakeNetworkLink;

// A name lookup that answers only when the test says so.
class HeldLookup : public QObject
{
    Q_OBJECT
public:
    bool answer = true;
    bool asked = false;
    ConnectivityService::Resolver function()
    {
        return [this](QString) -> QCoro::Task<bool> {
            asked = true;
            co_await qCoro(this, &HeldLookup::released);
            co_return answer;
        };
    }
signals:
    void released();
};

// The icon says "connected" only once a check has found the internet: before
// the first check ends it shows the spinner, not a green icon.
TEST(ConnectivityIndicatorTest, ShowsConnectedOnlyAfterACheckFoundTheInternet)
{
    FakeNetworkLink link;
    HeldLookup lookup;
    ConnectivityService service(&link, QStringLiteral("probe.example"), lookup.function());
    ConnectivityCubit cubit(&service);
    ConnectivityIndicator indicator(&cubit);

    EXPECT_TRUE(cubit.is<ConnectivityInitial>());
    EXPECT_EQ(indicator.shownState(), QStringLiteral("checking"));
    EXPECT_EQ(indicator.accessibleName(), QStringLiteral("Internet: checking"));

    QCoro::Task<> start = cubit.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lookup.asked; }));
    EXPECT_EQ(indicator.shownState(), QStringLiteral("checking"));

    emit lookup.released();
    test_support::runTask(std::move(start));
    EXPECT_EQ(indicator.shownState(), QStringLiteral("connected"));

    link.change(NetworkLink::Kind::None);
    EXPECT_EQ(indicator.shownState(), QStringLiteral("disconnected"));
    cubit.close();
}

} // namespace

#include "ConnectivityIndicatorTest.moc"
