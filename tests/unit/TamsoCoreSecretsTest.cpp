/*
 * Checks that the passwords, the fallback password and every token the simulated core service
 * issued never show up in the operation log, the captured console output or any failure text. The
 * fixture gives the cubit two accounts and turns every state change into text. keepFailure adds
 * the error messages of repository calls made directly. The single test runs sign-in, token
 * renewal, automatic sign-in and failing device operations while the console is captured. It then
 * checks every collected text against secrets() and expects secrets inside service errors to be
 * replaced by "<hidden>".
 */
#include "home/logic/tamso_core/TamsoCoreCubit.h"

#include "common/SecureStorage.h"
#include "support/ConsoleCapture.h"
#include "support/CoreServiceTestFixture.h"
#include "support/QtPrinters.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using test_support::runTask;
using Json = nlohmann::ordered_json;

const QString kPhone = QStringLiteral("0987654321");
const QString kPassword = QStringLiteral("Pine#2024!");
const QString kWrongPassword = QStringLiteral("Oak$Wrong77");

class TamsoCoreSecretsTest : public test_support::CoreServiceTestFixture
{
protected:
    void SetUp() override
    {
        CoreServiceTestFixture::SetUp();
        // The first account is the one every flow signs in with; fallbackAccount() gives the
        // automatic sign-in a second account to try after the stored credentials are refused.
        core.setAccounts({LoginRequestModel{kPhone, kPassword}, fallbackAccount()});
        // Each state, not only failures, is turned into text and kept, so any state that carries a
        // secret is caught by the final loop.
        QObject::connect(&cubit, &StateHolderBase::stateChanged, [this] {
            failureTexts.append(std::visit([](const auto &state) { return state.toString(); }, cubit.state()));
        });
    }

    // Repository calls do not go through the cubit, so their errors are collected here; successes
    // and failures without an error object add nothing.
    template <typename T> void keepFailure(const ResState<T> &result)
    {
        if (result.isFailed() && result.error())
            failureTexts.append(result.error()->message);
    }

    // Nothing stored, no current token; the service port kept.
    void forgetEverything()
    {
        secretStore.values.clear();
        tokens.clear();
        // Clearing the store also drops the stored port, so it is written back; the next call
        // still reaches the simulated service and has to sign in anew.
        storeDownlinkPort(core.port());
    }

    // Every secret the flows used or were given.
    QStringList secrets()
    {
        QStringList values{kPassword, kWrongPassword, settings->fallbackPassword()};
        // Tokens are read from the simulated service's own state, so tokens issued during renewals
        // count even if the client never shows them; a missing "issuedTokens" gives no extra
        // values.
        for (const auto &token : core.state().value("issuedTokens", Json::array()))
            values.append(QString::fromStdString(token.get<std::string>()));
        return values;
    }

    TamsoCoreCubit cubit{bindings()};
    QStringList failureTexts;
};

TEST_F(TamsoCoreSecretsTest, NoSecretReachesTheLogTheConsoleOrAFailureText)
{
    test_support::ConsoleCapture console;
    {
        // Sign-in: accepted, refused, and refused by a service that repeats the password.
        runTask(cubit.login(kPhone, kPassword));
        runTask(cubit.login(kPhone, kWrongPassword));
        // For one sign-in the service answers with a message containing the wrong password and the
        // phone number; the test later expects "Password <hidden> is not the one".
        core.addFault(
            {{"operation", "UserLogin"},
             {"respond", "graphqlError"},
             {"code", "BAD_USER_INPUT"},
             {"message", QStringLiteral("Password %1 is not the one of %2").arg(kWrongPassword, kPhone).toStdString()},
             {"times", 1}});
        runTask(cubit.login(kPhone, kWrongPassword));

        // Renewal ahead of use, and after a rejected token.
        advanceClock(23LL * 60 * 60 * 1000);
        runTask(cubit.getKepwareDevices());
        // The service now rejects the current token, so the device creation has to renew after a
        // rejection.
        core.control({{"expireTokens", true}});
        runTask(cubit.createKepwareDevice(QStringLiteral("A.One"), 502));
        // The "{authorization}" placeholder is expected to come back as "Bearer <hidden>" in a
        // failure text.
        core.addFault({{"operation", "GetKepwareDevices"},
                       {"respond", "graphqlError"},
                       {"message", "Token in {authorization} expired"},
                       {"times", 2}});
        runTask(cubit.getKepwareDevices());

        // Automatic sign-in with stored credentials the service refuses, then with the fallback account.
        store(SecureStorage::kPassword, kWrongPassword);
        keepFailure(runTask(repo().login(LoginRequestModel{kPhone, kWrongPassword})));
        // With the stored password refused the automatic sign-in must report false.
        EXPECT_FALSE(runTask(repo()._autoLogin()));
        forgetEverything();
        keepFailure(runTask(repo().getKepwareDevices()));

        // Failing device operations.
        keepFailure(runTask(repo().updateKepwareDevicePort(QStringLiteral("A.Missing"), 1)));
        // With sign-in and refresh both refused and nothing stored, the delete has no way to get a
        // token.
        core.control({{"refuseSignIn", true}, {"refuseRefresh", true}});
        forgetEverything();
        runTask(cubit.deleteKepwareDevice(QStringLiteral("A.One")));
    }
    // Only output written inside the block above is in consoleText.
    const QString consoleText = console.finish();

    // Without any failure texts, the secret checks on them below would pass without testing
    // anything.
    ASSERT_FALSE(failureTexts.isEmpty());
    const QString allFailures = failureTexts.join(QLatin1Char('\n'));
    EXPECT_TRUE(allFailures.contains(QStringLiteral("Password <hidden> is not the one")));
    EXPECT_TRUE(allFailures.contains(QStringLiteral("Token in Bearer <hidden> expired")));
    // Shows that the capture really saw console output, so the absence of secrets in it means
    // something.
    EXPECT_TRUE(consoleText.contains(QStringLiteral("🔍 GraphQL URL: ")));
    const QString logText = logLines().join(QString());
    for (const QString &secret : secrets()) {
        EXPECT_FALSE(logText.contains(secret)) << "the operation log shows a secret";
        EXPECT_FALSE(consoleText.contains(secret)) << "the console shows a secret";
        for (const QString &failure : failureTexts)
            EXPECT_FALSE(failure.contains(secret)) << "a failure text shows a secret";
    }
}

} // namespace
