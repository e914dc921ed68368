#include "home/logic/dns_port/DnsPortFlow.h"

#include "home/logic/dns_port/DnsPortQuestions.h"
#include "support/ScriptedStopAnswer.h"
#include "support/StackTestFixture.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

namespace {

using Kind = DnsPortProceedOutcome::Kind;
using test_support::runTask;
using test_support::toolCall;

// Answers the stop question as the test says.
class ScriptedQuestions final : public DnsPortQuestions, public test_support::ScriptedStopAnswer
{
public:
    QCoro::Task<bool> askToStopCore() override { co_return answer(); }
    bool isStillAsking() const override { return stillAsking; }
};

class DnsPortFlowTest : public test_support::StackTestFixture
{
protected:
    std::optional<DnsPortConfigModel> stored() { return runTask(secureStorage.loadDnsPortConfig()).data(); }
    void store(const DnsPortConfigModel &config)
    {
        ASSERT_TRUE(runTask(secureStorage.saveDnsPortConfig(config)).isSuccess());
    }
    std::optional<DnsPortProceedOutcome> proceed(const QString &dns, const QString &port)
    {
        return runTask(flow.proceed(dns, port));
    }
    bool stopped() const { return stack.callTexts().contains(toolCall(QStringLiteral("--stop tamso-core"))); }

    ScriptedQuestions questions;
    DnsPortFlow flow{bindings(), &questions};
};

TEST_F(DnsPortFlowTest, ANewEntryIsStoredWrittenAndTheRunningCoreServiceStoppedWhenTheOperatorSaysSo)
{
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stop" : "keep running");
        stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("running"));
        store(DnsPortConfigModel{QStringLiteral("old.example"), 1883, 18830, std::nullopt});
        DnsPortFlow opened(bindings(), &questions);
        ASSERT_EQ(runTask(opened.loadSaved()), (DnsPortEntry{QStringLiteral("https://old.example"), QStringLiteral("1883")}));
        questions.stopAnswer = stop;
        questions.asked = 0;
        stack.clearCalls();

        const std::optional<DnsPortProceedOutcome> outcome =
            runTask(opened.proceed(QStringLiteral(" https://plant.example:8443 "), QStringLiteral("1884")));

        EXPECT_EQ(outcome, (DnsPortProceedOutcome{Kind::Applied, {}}));
        EXPECT_EQ(questions.asked, 1);
        EXPECT_EQ(stopped(), stop);
        // The downlink stays; the whole address is kept once the core service holds it.
        EXPECT_EQ(stored(), (DnsPortConfigModel{QStringLiteral("plant.example"), 1884, 18830,
                                                QStringLiteral("https://plant.example:8443")}));
        EXPECT_EQ(opened.currentConfiguration(), stored());
    }
}

TEST_F(DnsPortFlowTest, TheEntryTheCoreServiceHoldsChangesNothingAndAsksNothing)
{
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("running"));
    const DnsPortConfigModel held{QStringLiteral("plant.example"), 1884, std::nullopt,
                                  QStringLiteral("http://plant.example:8080")};
    store(held);
    ASSERT_EQ(runTask(flow.loadSaved()),
              (DnsPortEntry{QStringLiteral("http://plant.example:8080"), QStringLiteral("1884")}));
    stack.clearCalls();

    EXPECT_EQ(proceed(QStringLiteral("http://plant.example:8080"), QStringLiteral("1884")),
              (DnsPortProceedOutcome{Kind::Unchanged, {}}));
    EXPECT_TRUE(stack.callTexts().isEmpty());
    EXPECT_EQ(questions.asked, 0);
    EXPECT_EQ(stored(), held);
    EXPECT_TRUE(logText().contains(QStringLiteral("DNS/Port configuration unchanged\n")));
}

TEST_F(DnsPortFlowTest, WrongEntriesAndFailuresChangeNothingMoreAndSayWhy)
{
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("stopped"));
    const std::optional<DnsPortProceedOutcome> invalid = proceed(QStringLiteral("plant.example"), QStringLiteral("1884"));
    ASSERT_TRUE(invalid);
    EXPECT_EQ(invalid->kind, Kind::Invalid);
    EXPECT_FALSE(invalid->text.isEmpty());
    EXPECT_FALSE(stored());

    // A store that cannot be written stops before the core service's configuration.
    secretStore.writeError = "store locked";
    const std::optional<DnsPortProceedOutcome> unstored =
        proceed(QStringLiteral("https://plant.example"), QStringLiteral("1884"));
    ASSERT_TRUE(unstored);
    EXPECT_EQ(unstored->kind, Kind::Failed);
    EXPECT_TRUE(unstored->text.startsWith(QStringLiteral("Đã xảy ra lỗi không mong muốn: "))) << unstored->text.toStdString();
    EXPECT_TRUE(stack.callTexts().isEmpty());
    secretStore.writeError.reset();

    // A refused write keeps the host stored without the address, so the next
    // "Tiếp tục" writes it again.
    SimulatedFault refused = test_support::failingCommand({QStringLiteral("modify")});
    refused.times = 1;
    stack.addFault(refused);
    const std::optional<DnsPortProceedOutcome> unwritten =
        proceed(QStringLiteral("https://plant.example"), QStringLiteral("1884"));
    ASSERT_TRUE(unwritten);
    EXPECT_EQ(unwritten->kind, Kind::Failed);
    EXPECT_TRUE(unwritten->text.startsWith(QStringLiteral("Đã xảy ra lỗi không mong muốn: Excuted ")))
        << unwritten->text.toStdString();
    EXPECT_EQ(stored(), (DnsPortConfigModel{QStringLiteral("plant.example"), 1884, std::nullopt, std::nullopt}));

    EXPECT_EQ(proceed(QStringLiteral("https://plant.example"), QStringLiteral("1884")),
              (DnsPortProceedOutcome{Kind::Applied, {}}));
    EXPECT_EQ(stored()->dnsUrl, QStringLiteral("https://plant.example"));
    EXPECT_EQ(questions.asked, 0) << "a stopped core service is not offered a stop";
}

TEST_F(DnsPortFlowTest, AnOperatorWhoLeftIsToldNothingAndNothingIsStopped)
{
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("running"));
    questions.leaveWhenAsked = true;

    EXPECT_EQ(proceed(QStringLiteral("https://plant.example"), QStringLiteral("1884")), std::nullopt);
    EXPECT_FALSE(stopped());

    // Gone before the first step ended: the core service's configuration is not written.
    questions.stillAsking = false;
    stack.clearCalls();
    EXPECT_EQ(proceed(QStringLiteral("https://other.example"), QStringLiteral("1885")), std::nullopt);
    EXPECT_TRUE(stack.callTexts().isEmpty());
}

} // namespace
