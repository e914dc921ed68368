#include "common/ConnectivityService.h"
#include "home/logic/connectivity/ConnectivityCubit.h"
#include "support/FakeNetworkLink.h"
#include "support/RecordingObserver.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace {

using test_support::FakeNetworkLink;
using test_support::runTask;

// A resolver that answers as told and counts the lookups it was asked for.
struct ScriptedResolver
{
    bool answer = true;
    int lookups = 0;
    ConnectivityService::Resolver function()
    {
        return [this](QString) -> QCoro::Task<bool> {
            ++lookups;
            co_return answer;
        };
    }
};

TEST(ConnectivityServiceTest, NeedsALinkAndAResolvingProbeHost)
{
    FakeNetworkLink link;
    ScriptedResolver resolver;
    const ConnectivityService service(&link, QStringLiteral("probe.example"), resolver.function());

    EXPECT_TRUE(runTask(service.hasInternetConnection()));
    resolver.answer = false;
    EXPECT_FALSE(runTask(service.hasInternetConnection()));
    EXPECT_EQ(resolver.lookups, 2);

    // No link: no lookup at all.
    link.change(NetworkLink::Kind::None);
    EXPECT_FALSE(runTask(service.hasInternetConnection()));
    EXPECT_EQ(resolver.lookups, 2);
}

TEST(ConnectivityServiceTest, TheSystemLookupResolvesLocalNamesOnly)
{
    // Only names the machine itself knows: nothing leaves loopback.
    EXPECT_TRUE(runTask(ConnectivityService::systemResolves(QStringLiteral("localhost"))));
    EXPECT_FALSE(runTask(ConnectivityService::systemResolves(QStringLiteral("no such host"))));
}

TEST(ConnectivityCubitTest, ChecksAtStartThenFollowsLinkChanges)
{
    FakeNetworkLink link;
    ScriptedResolver resolver;
    ConnectivityService service(&link, QStringLiteral("probe.example"), resolver.function());
    test_support::RecordingObserver observer;
    ConnectivityCubit cubit(&service);

    runTask(cubit.start());
    EXPECT_TRUE(cubit.is<ConnectivityConnected>());

    // A cable pulled: red at once, without a lookup.
    link.change(NetworkLink::Kind::None);
    EXPECT_TRUE(cubit.is<ConnectivityDisconnected>());
    EXPECT_EQ(resolver.lookups, 1);

    // A link again, but names do not resolve (a captive network): still red.
    resolver.answer = false;
    link.change(NetworkLink::Kind::Wifi);
    ASSERT_TRUE(QTest::qWaitFor([&] { return resolver.lookups == 2; }));
    EXPECT_TRUE(cubit.is<ConnectivityDisconnected>());

    resolver.answer = true;
    link.change(NetworkLink::Kind::Ethernet);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cubit.is<ConnectivityConnected>(); }));

    // Changes never show the "checking" state; only the first check does.
    EXPECT_EQ(observer.nextStates(QStringLiteral("ConnectivityCubit")),
              (QStringList{QStringLiteral("ConnectivityChecking()"), QStringLiteral("ConnectivityConnected()"),
                           QStringLiteral("ConnectivityDisconnected()"), QStringLiteral("ConnectivityConnected()")}));

    // After close, changes are no longer followed.
    cubit.close();
    link.change(NetworkLink::Kind::None);
    EXPECT_TRUE(cubit.is<ConnectivityConnected>());
}

TEST(ConnectivityCubitTest, AHolderGoneDuringACheckIsLeftAlone)
{
    FakeNetworkLink link;
    bool answered = false;
    ConnectivityService service(&link, QStringLiteral("probe.example"), [&answered](QString) -> QCoro::Task<bool> {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(20);
        co_await timer;
        answered = true;
        co_return true;
    });
    test_support::RecordingObserver observer;
    auto *cubit = new ConnectivityCubit(&service);
    QCoro::Task<> check = cubit->checkConnectivity();
    ASSERT_FALSE(answered); // the holder goes while its lookup is under way
    delete cubit;
    runTask(std::move(check));

    // The answer came after the holder had gone, and nothing was published for it.
    EXPECT_TRUE(answered);
    EXPECT_EQ(observer.nextStates(QStringLiteral("ConnectivityCubit")),
              QStringList{QStringLiteral("ConnectivityChecking()")});
}

} // namespace
