/*
 * Tests `DnsPortFlow` on a simulated stack from `StackTestFixture`. A DNS address and port entry
 * is validated, stored in secure storage, and written into the core service's configuration
 * through "modify" tool calls. If the core service is running, the operator is asked whether to
 * stop it. `ScriptedQuestions` gives the test's answer, and `claim()` ties each flow to one
 * `ServiceChangeGuard` so only one flow changes services at a time. Tests trace new, unchanged and
 * stale entries, a busy guard, wrong input, store and write failures, and an operator who left.
 */
#include "home/logic/dns_port/DnsPortFlow.h"

#include "home/logic/dns_port/DnsPortQuestions.h"
#include "support/ScriptedStopAnswer.h"
#include "support/StackTestFixture.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

namespace {

using Kind = DnsPortProceedOutcome::Kind;
using test_support::runTask;
using test_support::toolCall;

// Answers the stop question as the test says.
class ScriptedQuestions final : public DnsPortQuestions, public test_support::ScriptedStopAnswer
{
public:
    QCoro::Task<bool> askToStopCore() override { co_return answer(); }
    // Tests clear `stillAsking` to act as an operator who has left the screen.
    bool isStillAsking() const override { return stillAsking; }
};

class DnsPortFlowTest : public test_support::StackTestFixture
{
protected:
    // Loads what secure storage holds now; an empty optional means nothing was stored.
    std::optional<DnsPortConfigModel> stored() { return runTask(secureStorage.loadDnsPortConfig()).data(); }
    void store(const DnsPortConfigModel &config)
    {
        ASSERT_TRUE(runTask(secureStorage.saveDnsPortConfig(config)).isSuccess());
    }
    std::optional<DnsPortProceedOutcome> proceed(const QString &dns, const QString &port)
    {
        return runTask(flow.proceed(dns, port));
    }
    // Looks for the stop command among the tool calls the simulated stack recorded.
    bool stopped() const { return stack.callTexts().contains(toolCall(QStringLiteral("--stop tamso-core"))); }
    // Each flow claims through the same guard. While another pass is held, the claim comes back
    // empty, which the flow reports as `Busy`.
    DnsPortFlow::ClaimServiceChange claim()
    {
        return [this] { return guard.tryBegin(); };
    }
    // The core service's configuration holds the entry, as the address write leaves it.
    void holdInCore(const QString &address, int port)
    {
        // Writes the address and masked port through the repo, as a successful proceed would.
        runTask(repo().applyTamsoCoreDnsAndMaskPort(basedCmd(), port, address));
    }

    // A valid public.toml whose core service holds these addresses and masked port.
    static QString publicTomlHolding(const QString &serverName, const QString &otaUrl, const QString &appUrl,
                                     int maskPort)
    {
        // Every value but the four arguments is fixed. Cases can change one of server_name,
        // ota_url, app_url or mqtt_mask_port and leave the rest as the core service holds them.
        return QStringLiteral("[postgres]\ndbport = 5550\n\n[mosquitto]\nport = 2220\n\n[tamso_core]\nport = 12345\n"
                              "mqtt_port = 2220\nmqtt_mask_port = %1\nserver_name = \"%2\"\nota_url = \"%3\"\n"
                              "app_url = \"%4\"\n")
            .arg(QString::number(maskPort), serverName, otaUrl, appUrl);
    }

    ScriptedQuestions questions;
    ServiceChangeGuard guard;
    // Declared after `questions` and `guard`, since the flow takes a pointer to one and a claim
    // that uses the other.
    DnsPortFlow flow{bindings(), &questions, claim()};
};

TEST_F(DnsPortFlowTest, ANewEntryIsStoredWrittenAndTheRunningCoreServiceStoppedWhenTheOperatorSaysSo)
{
    // Runs once with a yes to the stop question and once with a no. Each pass stores an old entry
    // and opens a fresh flow on it.
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stop" : "keep running");
        stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("running"));
        store(DnsPortConfigModel{QStringLiteral("old.example"), 1883, 18830, std::nullopt});
        DnsPortFlow opened(bindings(), &questions, claim());
        ASSERT_EQ(runTask(opened.loadSaved()),
                  (DnsPortEntry{QStringLiteral("https://old.example"), QStringLiteral("1883")}));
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
    holdInCore(QStringLiteral("http://plant.example:8080"), 1884);
    ASSERT_EQ(runTask(flow.loadSaved()),
              (DnsPortEntry{QStringLiteral("http://plant.example:8080"), QStringLiteral("1884")}));
    stack.clearCalls();

    // Storage and the core service already hold this entry, so no tool call is made and no
    // question is asked.
    EXPECT_EQ(proceed(QStringLiteral("http://plant.example:8080"), QStringLiteral("1884")),
              (DnsPortProceedOutcome{Kind::Unchanged, {}}));
    EXPECT_TRUE(stack.callTexts().isEmpty());
    EXPECT_EQ(questions.asked, 0);
    EXPECT_EQ(stored(), held);
    EXPECT_TRUE(logText().contains(QStringLiteral("DNS/Port configuration unchanged\n")));
}

TEST_F(DnsPortFlowTest, AnEntryTheCoreServiceNoLongerHoldsIsWrittenAgain)
{
    const QString address = QStringLiteral("http://plant.example:8080");
    const struct
    {
        const char *name;
        std::function<void()> replace;
    } cases[] = {
        // A new installation folder, a reinit or a zip upgrade: the core
        // service's configuration starts again from the package's.
        {"a fresh core service", [this] { stack.writePublicToml(SimulatedStack::defaultPublicTomlText()); }},
        {"another masked port", [&] { stack.writePublicToml(publicTomlHolding(address, address, address, 1885)); }},
        {"another update address",
         [&] {
             // Only `ota_url` differs, enough for the flow to write the entry again.
             stack.writePublicToml(publicTomlHolding(address, QStringLiteral("http://old.example"), address, 1884));
         }},
        {"no configuration at all", [this] { ASSERT_TRUE(QFile::remove(stack.publicTomlPath())); }},
    };
    for (const auto &example : cases) {
        SCOPED_TRACE(example.name);
        stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("running"));
        store(DnsPortConfigModel{QStringLiteral("plant.example"), 1884, std::nullopt, address});
        holdInCore(address, 1884);
        DnsPortFlow opened(bindings(), &questions, claim());
        ASSERT_EQ(runTask(opened.loadSaved()), (DnsPortEntry{address, QStringLiteral("1884")}));
        const QString heldText = stack.publicTomlText();
        example.replace();
        // Each case must really change the held text, or the test would prove nothing.
        ASSERT_NE(stack.publicTomlText(), heldText) << "the case changes what the core service holds";
        questions.asked = 0;
        stack.clearCalls();
        const qsizetype linesBefore = logLines().size();

        EXPECT_EQ(runTask(opened.proceed(address, QStringLiteral("1884"))), (DnsPortProceedOutcome{Kind::Applied, {}}));

        EXPECT_FALSE(logLines().mid(linesBefore).contains(QStringLiteral("DNS/Port configuration unchanged\n")));
        const QStringList calls = stack.callTexts();
        for (const QString &field :
             {QStringLiteral("server_name"), QStringLiteral("ota_url"), QStringLiteral("app_url")})
            EXPECT_TRUE(calls.contains(
                toolCall(QStringLiteral("modify --name tamso-core --field %1 --value %2").arg(field, address))))
                << field.toStdString();
        EXPECT_TRUE(
            calls.contains(toolCall(QStringLiteral("modify --name tamso-core --field mqtt_mask_port --value 1884"))));
        EXPECT_EQ(questions.asked, 1) << "the running core service is offered a stop";
        const std::optional<CoreExternalEntry> held = repo().readCoreExternalEntry(basedCmd());
        ASSERT_TRUE(held);
        EXPECT_TRUE(held->holds(address, 1884));
    }
}

TEST_F(DnsPortFlowTest, WhileAnotherFlowChangesTheServicesNothingIsStoredOrWritten)
{
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("running"));
    // Holding this pass stands for another flow changing the services.
    std::optional<ServiceChangeGuard::Pass> otherFlow = guard.tryBegin();
    stack.clearCalls();

    // A busy guard stops the flow before storing, writing or asking.
    EXPECT_EQ(proceed(QStringLiteral("https://plant.example"), QStringLiteral("1884")),
              (DnsPortProceedOutcome{Kind::Busy, {}}));
    EXPECT_FALSE(stored());
    EXPECT_TRUE(stack.callTexts().isEmpty());
    EXPECT_EQ(questions.asked, 0);

    // Once it has finished, the entry goes through, the stop under the pass.
    otherFlow.reset();
    questions.stopAnswer = true;
    EXPECT_EQ(proceed(QStringLiteral("https://plant.example"), QStringLiteral("1884")),
              (DnsPortProceedOutcome{Kind::Applied, {}}));
    EXPECT_TRUE(stopped());
    // The flow releases its pass when it ends.
    EXPECT_FALSE(guard.isBusy());
}

TEST_F(DnsPortFlowTest, WrongEntriesAndFailuresChangeNothingMoreAndSayWhy)
{
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("stopped"));
    // An address without a scheme is rejected with a reason, and nothing is stored.
    const std::optional<DnsPortProceedOutcome> invalid =
        proceed(QStringLiteral("plant.example"), QStringLiteral("1884"));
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
    // A failed store write ends the flow before any tool call.
    EXPECT_TRUE(unstored->text.startsWith(QStringLiteral("Đã xảy ra lỗi không mong muốn: ")))
        << unstored->text.toStdString();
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
    // The core service is stopped, so the flow asks no question.
    EXPECT_EQ(questions.asked, 0) << "a stopped core service is not offered a stop";
}

TEST_F(DnsPortFlowTest, AnOperatorWhoLeftIsToldNothingAndNothingIsStopped)
{
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("running"));
    questions.leaveWhenAsked = true;

    // Leaving while asked gives no outcome at all, and the core service is not stopped.
    EXPECT_EQ(proceed(QStringLiteral("https://plant.example"), QStringLiteral("1884")), std::nullopt);
    EXPECT_FALSE(stopped());

    // Gone before the first step ended: the core service's configuration is not written.
    questions.stillAsking = false;
    stack.clearCalls();
    // An operator already gone is detected before the configuration is written, so no tool call is
    // recorded.
    EXPECT_EQ(proceed(QStringLiteral("https://other.example"), QStringLiteral("1885")), std::nullopt);
    EXPECT_TRUE(stack.callTexts().isEmpty());
}

} // namespace
