/*
 * Exercises TamsoCoreRepo against a local fake core service from CoreServiceTestFixture. Each test
 * steers the fake through core.control or core.addFault and drives a repo coroutine to completion
 * with runTask. It then checks four things: the result or its failure message, the GraphQL
 * operations and authorization headers the fake recorded, the tokens in memory and in secure
 * storage, and the lines added to the app log. The areas covered are endpoint resolution, sign-in,
 * the token policy applied before an operation, the single repeat after an authentication
 * rejection, and the device operations. Table-driven tests reset or clear the fake inside their
 * loops so that one case's faults and options cannot shape the next.
 */
#include "home/data/tamso_core/TamsoCoreRepo.h"

#include "common/SecureStorage.h"
#include "support/CoreServiceTestFixture.h"
#include "support/QtPrinters.h"
#include "support/StackTestFixture.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

namespace {

using test_support::containsInOrder;
using test_support::CoreServiceRequest;
using test_support::faultCommand;
using test_support::runTask;
using Json = nlohmann::ordered_json;

// Credentials of the account registered with the fake in SetUp; any other password is refused with
// "Invalid phone number or password".
const QString kPhone = QStringLiteral("0987654321");
const QString kPassword = QStringLiteral("Pine#2024!");

// Collapses any ResState into one comparable string, so a single EXPECT_EQ can check success and
// failure alike. "<success>" and "<no error>" are placeholders that can never equal a real reason,
// so an unexpected success or an error-less failure shows up as a mismatch.
QString failureMessage(const auto &result)
{
    if (!result.isFailed())
        return QStringLiteral("<success>");
    return result.error() ? result.error()->message : QStringLiteral("<no error>");
}

// Builds a fault that answers the named operation with a GraphQL error for the next `times` calls.
// With no code or message given, the tests show it surfaces as "GraphQL error: Unauthenticated"
// and is treated as an authentication rejection.
Json authFaultOn(const char *operation, int times)
{
    return {{"operation", operation}, {"respond", "graphqlError"}, {"times", times}};
}

// Adds token and header helpers to the shared core-service fixture; each TEST_F gets a fresh
// fixture, but loops inside one test share it.
class TamsoCoreRepoTest : public test_support::CoreServiceTestFixture
{
protected:
    void SetUp() override
    {
        CoreServiceTestFixture::SetUp();
        // Both accounts are registered so that sign-in with kPhone and auto-login with the
        // fallback account succeed by default; the refuseSignIn control overrides this for every
        // account.
        core.setAccounts({LoginRequestModel{kPhone, kPassword}, fallbackAccount()});
    }

    // Expected Authorization value for a token, compared against what the fake recorded.
    QString bearer(const QString &token) const { return QStringLiteral("Bearer ") + token; }
    // Lists the header of each recorded request in send order, with nullopt where none was sent,
    // so index i lines up with core.operationNames()[i].
    QList<std::optional<QString>> authorizations()
    {
        QList<std::optional<QString>> headers;
        for (const CoreServiceRequest &request : core.requests())
            headers.append(request.authorization);
        return headers;
    }
};

// --- Endpoint -------------------------------------------------------------------------

TEST_F(TamsoCoreRepoTest, EndpointComesFromTheStoredCorePortOrTheDefault)
{
    // The fixture stores an app port config that points at the fake, so the URL carries the fake's
    // port.
    EXPECT_EQ(runTask(repo()._resolveGraphqlUrl()), QStringLiteral("http://127.0.0.1:%1/graphql").arg(core.port()));

    // With no stored config at all, the URL falls back to port 12345.
    secretStore.values.erase(SecureStorage::kAppPortConfig);
    EXPECT_EQ(runTask(repo()._resolveGraphqlUrl()), QStringLiteral("http://127.0.0.1:12345/graphql"));

    // A config whose core port is unset (only uplinkPort filled) gives the same fallback as a
    // missing config.
    AppPortConfigModel withoutCorePort;
    withoutCorePort.uplinkPort = 1883;
    runTask(secureStorage.saveAppPortConfig(withoutCorePort));
    EXPECT_EQ(runTask(repo()._resolveGraphqlUrl()), QStringLiteral("http://127.0.0.1:12345/graphql"));
}

// --- Sign-in --------------------------------------------------------------------------

TEST_F(TamsoCoreRepoTest, SignInKeepsAndStoresBothTokens)
{
    // login sends UserLogin and, on success, keeps the access token in memory and stores both
    // tokens.
    const ResState<LoginResponseModel> result = runTask(repo().login(LoginRequestModel{kPhone, kPassword}));

    ASSERT_TRUE(result.isSuccess()) << failureMessage(result).toStdString();
    const LoginResponseModel answer = *result.data();
    ASSERT_TRUE(answer.refreshToken);
    EXPECT_EQ(tokens.accessToken(), answer.accessToken);
    // The token time is the fixture clock at sign-in; the renewal-age checks further down measure
    // from it.
    EXPECT_EQ(tokens.tokenTime(), now);
    EXPECT_EQ(stored(SecureStorage::kAccessToken), answer.accessToken);
    EXPECT_EQ(stored(SecureStorage::kRefreshToken), *answer.refreshToken);
    // Only the state holder's sign-in stores the credentials.
    EXPECT_EQ(stored(SecureStorage::kPassword), QString());

    const QList<CoreServiceRequest> requests = core.requests();
    ASSERT_EQ(requests.size(), 1);
    // Sign-in sends the phone and password nested under "input" and carries no Authorization
    // header. A successful sign-in writes nothing to the app log.
    EXPECT_EQ(requests[0].operationName, QStringLiteral("UserLogin"));
    EXPECT_EQ(requests[0].variables,
              (Json{{"input", {{"phoneNumber", kPhone.toStdString()}, {"password", kPassword.toStdString()}}}}));
    EXPECT_EQ(requests[0].authorization, std::nullopt);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(TamsoCoreRepoTest, SignInWithoutRefreshTokenLeavesTheStoredOneAlone)
{
    // Seeds an older refresh token, then makes the fake drop refreshToken from its sign-in answer.
    store(SecureStorage::kRefreshToken, QStringLiteral("earlier-refresh"));
    core.control({{"omitFields", Json::array({"refreshToken"})}});

    const ResState<LoginResponseModel> result = runTask(repo().login(LoginRequestModel{kPhone, kPassword}));

    ASSERT_TRUE(result.isSuccess()) << failureMessage(result).toStdString();
    EXPECT_EQ(result.data()->refreshToken, std::nullopt);
    EXPECT_EQ(stored(SecureStorage::kAccessToken), result.data()->accessToken);
    // An answer without a refresh token leaves the stored one in place rather than clearing it,
    // while the access token is still replaced.
    EXPECT_EQ(stored(SecureStorage::kRefreshToken), QStringLiteral("earlier-refresh"));
}

// One failing sign-in scenario: the control command for the fake and the reason expected after the
// "Login failed: " prefix.
struct SignInFailureCase
{
    const char *name;
    Json control;
    QString reason; // behind "Login failed: "
};

TEST_F(TamsoCoreRepoTest, FailedSignInsReportWhy)
{
    // The cases walk through each layer that can fail: GraphQL refusal, null data, a null
    // userLogin object, a missing or mistyped token, an HTTP status, a closed connection and a
    // body that is not GraphQL.
    const SignInFailureCase cases[] = {
        {"refused", {{"refuseSignIn", true}}, QStringLiteral("GraphQL error: Invalid phone number or password")},
        {"no data", faultCommand({{"respond", "nullData"}, {"times", 1}}), QStringLiteral("No data received")},
        {"no userLogin object",
         {{"nullFields", Json::array({"userLogin"})}},
         QStringLiteral("the response has no userLogin object")},
        {"no access token", {{"omitFields", Json::array({"accessToken"})}}, QStringLiteral("No access token received")},
        {"access token of the wrong type",
         faultCommand({{"respond", "body"}, {"body", {{"data", {{"userLogin", {{"accessToken", 5}}}}}}}}),
         QStringLiteral("JSON format error at \"accessToken\": expected a text, found number")},
        {"HTTP error", faultCommand({{"respond", "http"}, {"status", 500}, {"times", 1}}),
         QStringLiteral("Server responded with HTTP 500")},
        {"connection closed", faultCommand({{"respond", "close"}}), QStringLiteral("Network error: Connection closed")},
        {"malformed body", faultCommand({{"respond", "malformed"}, {"times", 1}}),
         QStringLiteral("Server responded with HTTP 200 and a body that is not a GraphQL response")},
    };
    for (const SignInFailureCase &testCase : cases) {
        // Resets the fake before each case. The "connection closed" fault has no "times" limit and
        // would otherwise stay active for every later case.
        core.control({{"reset", true}});
        core.control(testCase.control);
        // Writes a marker into the log so each case's output is easy to find; the check below
        // reads only the last line, which must come from this case's login.
        appLog.append(QStringLiteral("--- %1\n").arg(QLatin1String(testCase.name)));

        const ResState<LoginResponseModel> result = runTask(repo().login(fallbackAccount()));

        EXPECT_EQ(failureMessage(result), QStringLiteral("Login failed: ") + testCase.reason) << testCase.name;
        // The repo logs every sign-in failure with the same reason it returns, behind the "❌
        // TamsoCoreRepo: " prefix.
        EXPECT_EQ(logLines().last(), QStringLiteral("❌ TamsoCoreRepo: Login failed: %1\n").arg(testCase.reason))
            << testCase.name;
        // No case may leave an access token in memory after a failed sign-in.
        EXPECT_FALSE(tokens.hasAccessToken()) << testCase.name;
    }
}

TEST_F(TamsoCoreRepoTest, UnreachableServiceFailsTheSignIn)
{
    // Points the stored port at a local port with no listener, so the connection is refused before
    // any HTTP exchange.
    storeDownlinkPort(test_support::freeLocalPort());

    const ResState<LoginResponseModel> result = runTask(repo().login(LoginRequestModel{kPhone, kPassword}));

    EXPECT_EQ(failureMessage(result), QStringLiteral("Login failed: Network error: Connection refused"));
}

TEST_F(TamsoCoreRepoTest, ServiceThatNeverAnswersIsGivenUpAfterTheTransferTimeout)
{
    // Sets the transfer timeout to 300 ms while the fake holds the first UserLogin for 5000 ms.
    // The repo gives up and its message names the configured 300 ms, not the delay.
    setSetting(AppSettings::kCoreServiceRequestTimeoutMs, QStringLiteral("300"));
    core.addFault({{"operation", "UserLogin"}, {"delayMs", 5000}, {"times", 1}});

    const ResState<LoginResponseModel> result = runTask(repo().login(LoginRequestModel{kPhone, kPassword}));

    EXPECT_EQ(failureMessage(result), QStringLiteral("Login failed: Network error: no answer within 300 ms"));
}

// --- Token policy -----------------------------------------------------------------------

TEST_F(TamsoCoreRepoTest, WithoutAnyTokenAndRefusedFallbackTheOperationIsNotSent)
{
    // With sign-in refused for every account, auto-login with the fallback account cannot succeed.
    core.control({{"refuseSignIn", true}});

    const ResState<QList<KepwareDevice>> result = runTask(repo().getKepwareDevices());

    ASSERT_TRUE(result.isFailed());
    ASSERT_TRUE(result.error());
    // When no token can be obtained, the operation is never sent. The caller gets code 401, and
    // the only recorded request is the fallback sign-in using the phone number from the settings.
    EXPECT_EQ(result.error()->code, 401);
    EXPECT_EQ(result.error()->message, QStringLiteral("Authentication required. Please login first."));
    EXPECT_EQ(core.operationNames(), QStringList{QStringLiteral("UserLogin")});
    EXPECT_EQ(core.requests()[0].variables["input"]["phoneNumber"], settings->fallbackPhoneNumber().toStdString());
    // The exact log sequence: the missing token is detected, auto-login is tried, login itself
    // logs its failure, then auto-login and the operation each report giving up.
    EXPECT_EQ(logLines(),
              (QStringList{QStringLiteral("❌ No access token available, attempting auto-login\n"),
                           QStringLiteral("🔄 Trying auto-login with default credentials\n"),
                           QStringLiteral("❌ TamsoCoreRepo: Login failed: GraphQL error: Invalid phone number or "
                                          "password\n"),
                           QStringLiteral("❌ Auto-login with default credentials failed\n"),
                           QStringLiteral("❌ Auto-login failed, cannot proceed without token\n")}));
}

TEST_F(TamsoCoreRepoTest, WithoutAnyTokenTheFallbackAccountSignsIn)
{
    // With no token stored, the fallback account signs in first and the operation then goes out
    // with the token it obtained, dated to the current clock.
    const ResState<QList<KepwareDevice>> result = runTask(repo().getKepwareDevices());

    ASSERT_TRUE(result.isSuccess()) << failureMessage(result).toStdString();
    EXPECT_EQ(core.operationNames(), (QStringList{QStringLiteral("UserLogin"), QStringLiteral("GetKepwareDevices")}));
    EXPECT_EQ(authorizations().last(), bearer(tokens.accessToken()));
    EXPECT_EQ(tokens.tokenTime(), now);
    EXPECT_TRUE(containsInOrder(logLines(), {QStringLiteral("🔄 Trying auto-login with default credentials\n"),
                                             QStringLiteral("✅ Auto-login with default credentials successful\n")}));
}

TEST_F(TamsoCoreRepoTest, WithoutAnyTokenButAStoredRefreshTokenTheTokenIsRenewed)
{
    // After signIn, removes the access token from storage and memory so that only the refresh
    // token remains.
    signIn();
    const QString refreshToken = stored(SecureStorage::kRefreshToken);
    secretStore.values.erase(SecureStorage::kAccessToken);
    tokens.clear();

    const ResState<QList<KepwareDevice>> result = runTask(repo().getKepwareDevices());

    ASSERT_TRUE(result.isSuccess()) << failureMessage(result).toStdString();
    EXPECT_EQ(core.operationNames(),
              (QStringList{QStringLiteral("UserRefreshToken"), QStringLiteral("GetKepwareDevices")}));
    // Renewal sends the stored refresh token under "input". The operation then uses the new access
    // token, the stored refresh token is replaced, and nothing is logged.
    EXPECT_EQ(core.requests()[0].variables, (Json{{"input", {{"refreshToken", refreshToken.toStdString()}}}}));
    // Renewal goes out without the header link.
    EXPECT_EQ(core.requests()[0].authorization, std::nullopt);
    EXPECT_EQ(authorizations().last(), bearer(stored(SecureStorage::kAccessToken)));
    EXPECT_NE(stored(SecureStorage::kRefreshToken), refreshToken);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(TamsoCoreRepoTest, AfterClearingTheStoredTokenIsUsedAsItIs)
{
    // Clearing only the in-memory tokens makes the repo reload the stored access token, which has
    // no token time.
    signIn();
    const QString storedToken = stored(SecureStorage::kAccessToken);
    tokens.clear();
    // The token time stays nullopt after the reload, so even 48 hours later the age check cannot
    // fire and no renewal is sent.
    advanceClock(48LL * 60 * 60 * 1000); // its age is unknown, so it is not renewed ahead

    const ResState<QList<KepwareDevice>> result = runTask(repo().getKepwareDevices());

    ASSERT_TRUE(result.isSuccess()) << failureMessage(result).toStdString();
    EXPECT_EQ(core.operationNames(), QStringList{QStringLiteral("GetKepwareDevices")});
    EXPECT_EQ(authorizations(), (QList<std::optional<QString>>{bearer(storedToken)}));
    EXPECT_EQ(tokens.accessToken(), storedToken);
    EXPECT_EQ(tokens.tokenTime(), std::nullopt);
}

// One token age and whether the repo should renew the token before the operation.
struct TokenAgeCase
{
    qint64 ageMs;
    bool renewed;
};

TEST_F(TamsoCoreRepoTest, ATokenIsRenewedBeforeUseFromTwentyThreeHoursOn)
{
    // Edges of the 23-hour rule: (22*60+59)*60*1000 = 82,740,000 ms stays below 23*60*60*1000 =
    // 82,800,000 ms, so the first case is not renewed and the second, exactly at the limit, is.
    const TokenAgeCase cases[] = {
        {(22LL * 60 + 59) * 60 * 1000, false},
        {23LL * 60 * 60 * 1000, true},
    };
    for (const TokenAgeCase &testCase : cases) {
        // signIn sets the token time to the current clock, which earlier iterations have already
        // advanced. The expected operation list shows that signIn's own request is not counted
        // among the recorded operations.
        signIn();
        const QString firstToken = tokens.accessToken();
        advanceClock(testCase.ageMs);

        const ResState<QList<KepwareDevice>> result = runTask(repo().getKepwareDevices());

        ASSERT_TRUE(result.isSuccess()) << failureMessage(result).toStdString();
        const QStringList expected =
            testCase.renewed ? QStringList{QStringLiteral("UserRefreshToken"), QStringLiteral("GetKepwareDevices")}
                             : QStringList{QStringLiteral("GetKepwareDevices")};
        EXPECT_EQ(core.operationNames(), expected) << testCase.ageMs;
        EXPECT_EQ(authorizations().last(), bearer(tokens.accessToken())) << testCase.ageMs;
        EXPECT_EQ(tokens.accessToken() != firstToken, testCase.renewed) << testCase.ageMs;
        // A renewed token is dated to the advanced clock. An unrenewed one keeps its sign-in time:
        // for 82,740,000 ms that is now minus 82,740,000 ms.
        const QDateTime expectedTime = testCase.renewed ? now : now.addMSecs(-testCase.ageMs);
        EXPECT_EQ(tokens.tokenTime(), expectedTime) << testCase.ageMs;
    }
}

TEST_F(TamsoCoreRepoTest, FailedRenewalAndSignInStillRunTheOperationWithTheCurrentToken)
{
    signIn();
    const QString token = tokens.accessToken();
    // At 24 hours a renewal is attempted. With both renewal and sign-in refused, the repo falls
    // back to the old token, which the fake still accepts.
    advanceClock(24LL * 60 * 60 * 1000);
    core.control({{"refuseRefresh", true}, {"refuseSignIn", true}});

    const ResState<QList<KepwareDevice>> result = runTask(repo().getKepwareDevices());

    ASSERT_TRUE(result.isSuccess()) << failureMessage(result).toStdString();
    EXPECT_EQ(core.operationNames(), (QStringList{QStringLiteral("UserRefreshToken"), QStringLiteral("UserLogin"),
                                                  QStringLiteral("GetKepwareDevices")}));
    EXPECT_EQ(authorizations().last(), bearer(token));
    EXPECT_TRUE(containsInOrder(logLines(), {QStringLiteral("🔄 Access token refresh failed, attempting auto-login\n"),
                                             QStringLiteral("❌ Auto-login with default credentials failed\n"),
                                             QStringLiteral("❌ Auto-login failed, proceeding with current token\n")}));
}

// Stored credentials take precedence over the fallback account in _autoLogin.
TEST_F(TamsoCoreRepoTest, StoredCredentialsThatAreRefusedAreNotReplacedByTheFallback)
{
    store(SecureStorage::kPhoneNumber, kPhone);
    store(SecureStorage::kPassword, QStringLiteral("Wrong#Pass1"));

    // The stored wrong password is refused and _autoLogin returns false without trying the
    // fallback account; only one sign-in request is recorded.
    EXPECT_FALSE(runTask(repo()._autoLogin()));

    const QList<CoreServiceRequest> requests = core.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].variables["input"]["phoneNumber"], kPhone.toStdString());
    EXPECT_EQ(logLines(),
              (QStringList{QStringLiteral("🔄 Auto-login with stored credentials to refresh token\n"),
                           QStringLiteral("❌ TamsoCoreRepo: Login failed: GraphQL error: Invalid phone number or "
                                          "password\n"),
                           QStringLiteral("❌ Auto-login failed: Login failed: GraphQL error: Invalid phone number "
                                          "or password\n")}));
}

// Stored credentials that are accepted sign in and restart the token time at the current clock.
TEST_F(TamsoCoreRepoTest, StoredCredentialsSignInAndRestartTheTokenTime)
{
    store(SecureStorage::kPhoneNumber, kPhone);
    store(SecureStorage::kPassword, kPassword);

    EXPECT_TRUE(runTask(repo()._autoLogin()));

    EXPECT_EQ(core.requests()[0].variables["input"]["phoneNumber"], kPhone.toStdString());
    EXPECT_EQ(tokens.tokenTime(), now);
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("🔄 Auto-login with stored credentials to refresh token\n"),
                                       QStringLiteral("✅ Auto-login successful, token refreshed\n")}));
}

// --- Retry after an authentication failure ------------------------------------------------

TEST_F(TamsoCoreRepoTest, ARejectedTokenIsRenewedAndTheRequestRepeatedOnce)
{
    signIn();
    const QString expiredToken = tokens.accessToken();
    // Makes the fake reject the token issued so far; the token from the following renewal is
    // accepted, as the successful third request shows.
    core.control({{"expireTokens", true}});

    const ResState<QList<KepwareDevice>> result = runTask(repo().getKepwareDevices());

    ASSERT_TRUE(result.isSuccess()) << failureMessage(result).toStdString();
    EXPECT_EQ(core.operationNames(),
              (QStringList{QStringLiteral("GetKepwareDevices"), QStringLiteral("UserRefreshToken"),
                           QStringLiteral("GetKepwareDevices")}));
    const QList<std::optional<QString>> headers = authorizations();
    // headers[1] belongs to the renewal request, which carries no header, as checked in the
    // renewal test above.
    EXPECT_EQ(headers[0], bearer(expiredToken));
    EXPECT_EQ(headers[2], bearer(tokens.accessToken()));
    EXPECT_NE(tokens.accessToken(), expiredToken);
}

// One rejection scenario: the fault, the full operation sequence expected, and the failure
// message, if any.
struct RejectionCase
{
    const char *name;
    Json fault;
    QStringList operations;
    QString failure; // empty: the repeated request succeeds
};

TEST_F(TamsoCoreRepoTest, TheRetryLinkRepeatsAtMostOnce)
{
    const QString get = QStringLiteral("GetKepwareDevices");
    const QString refresh = QStringLiteral("UserRefreshToken");
    // HTTP 401 and 403 and an unauthenticated GraphQL code, matched regardless of case, each
    // trigger one renewal and one repeat, and a second rejection is returned as is. Other GraphQL
    // codes and HTTP 500 are returned at once without renewal.
    const RejectionCase cases[] = {
        {"HTTP 401 once",
         {{"operation", "GetKepwareDevices"}, {"respond", "http"}, {"status", 401}, {"times", 1}},
         {get, refresh, get},
         {}},
        {"HTTP 403 twice",
         {{"operation", "GetKepwareDevices"}, {"respond", "http"}, {"status", 403}, {"times", 2}},
         {get, refresh, get},
         QStringLiteral("Failed to fetch devices: Server responded with HTTP 403")},
        {"unauthenticated twice",
         authFaultOn("GetKepwareDevices", 2),
         {get, refresh, get},
         QStringLiteral("Failed to fetch devices: GraphQL error: Unauthenticated")},
        {"lower-case code once",
         {{"operation", "GetKepwareDevices"},
          {"respond", "graphqlError"},
          {"code", "unauthenticated"},
          {"message", "Session over"},
          {"times", 1}},
         {get, refresh, get},
         {}},
        {"other error",
         {{"operation", "GetKepwareDevices"},
          {"respond", "graphqlError"},
          {"code", "INTERNAL"},
          {"message", "Database down"},
          {"times", 1}},
         {get},
         QStringLiteral("Failed to fetch devices: GraphQL error: Database down")},
        {"HTTP 500",
         {{"operation", "GetKepwareDevices"}, {"respond", "http"}, {"status", 500}, {"times", 1}},
         {get},
         QStringLiteral("Failed to fetch devices: Server responded with HTTP 500")},
    };
    for (const RejectionCase &testCase : cases) {
        // Each case starts from a fresh sign-in and clears leftover faults, so a fault not used up
        // in the previous case cannot hit this one.
        signIn();
        core.control({{"clearFaults", true}});
        core.addFault(testCase.fault);

        const ResState<QList<KepwareDevice>> result = runTask(repo().getKepwareDevices());

        EXPECT_EQ(core.operationNames(), testCase.operations) << testCase.name;
        // An empty failure means the repeated request is expected to succeed.
        if (testCase.failure.isEmpty())
            EXPECT_TRUE(result.isSuccess()) << testCase.name << ": " << failureMessage(result).toStdString();
        else
            EXPECT_EQ(failureMessage(result), testCase.failure) << testCase.name;
    }
}

TEST_F(TamsoCoreRepoTest, AnUnrecoverableRejectionReachesTheCallerUnrepeated)
{
    signIn();
    // Refuses both renewal and sign-in, then rejects the operation once.
    core.control({{"refuseRefresh", true}, {"refuseSignIn", true}});
    core.addFault(authFaultOn("GetKepwareDevices", 1));

    const ResState<QList<KepwareDevice>> result = runTask(repo().getKepwareDevices());

    // When neither renewal nor auto-login gives a new token, the operation is not repeated and the
    // caller sees the original rejection.
    EXPECT_EQ(failureMessage(result), QStringLiteral("Failed to fetch devices: GraphQL error: Unauthenticated"));
    EXPECT_EQ(core.operationNames(), (QStringList{QStringLiteral("GetKepwareDevices"),
                                                  QStringLiteral("UserRefreshToken"), QStringLiteral("UserLogin")}));
}

TEST_F(TamsoCoreRepoTest, ARejectedSignInIsNotRepeated)
{
    // A rejection of UserLogin itself starts no renewal or repeat; only the single sign-in is
    // recorded.
    core.addFault(authFaultOn("UserLogin", 1));

    const ResState<LoginResponseModel> result = runTask(repo().login(LoginRequestModel{kPhone, kPassword}));

    EXPECT_EQ(failureMessage(result), QStringLiteral("Login failed: GraphQL error: Unauthenticated"));
    EXPECT_EQ(core.operationNames(), QStringList{QStringLiteral("UserLogin")});
}

// --- Device operations ------------------------------------------------------------------------

TEST_F(TamsoCoreRepoTest, DeviceOperationsSendTheirVariablesAndReadTheAnswers)
{
    signIn();
    // One repository value serves all four calls, so the recorded requests follow the call order.
    const TamsoCoreRepo repository = repo();

    const ResState<KepwareDevice> created = runTask(repository.createKepwareDevice(QStringLiteral("Line1.Press"), 502));
    ASSERT_TRUE(created.isSuccess()) << failureMessage(created).toStdString();
    // The fake gives the first device order number 1; the port is the one sent.
    EXPECT_EQ(created.data()->toString(),
              QStringLiteral("KepwareDevice(deviceId: Line1.Press, orderNumber: 1, port: 502)"));

    const ResState<KepwareDevice> updated =
        runTask(repository.updateKepwareDevicePort(QStringLiteral("Line1.Press"), 503));
    ASSERT_TRUE(updated.isSuccess()) << failureMessage(updated).toStdString();
    EXPECT_EQ(updated.data()->port, 503);

    const ResState<QList<KepwareDevice>> listed = runTask(repository.getKepwareDevices());
    ASSERT_TRUE(listed.isSuccess()) << failureMessage(listed).toStdString();
    ASSERT_EQ(listed.data()->size(), 1);
    EXPECT_EQ(listed.data()->first().port, 503);

    const ResState<QString> removed = runTask(repository.deleteKepwareDevice(QStringLiteral("Line1.Press")));
    ASSERT_TRUE(removed.isSuccess()) << failureMessage(removed).toStdString();
    EXPECT_EQ(*removed.data(), QStringLiteral("Line1.Press"));

    const QList<CoreServiceRequest> requests = core.requests();
    ASSERT_EQ(requests.size(), 4);
    // Variable shapes differ by operation: create nests its fields under "input", update and
    // delete send them flat, and the list sends an empty object.
    EXPECT_EQ(requests[0].variables, (Json{{"input", {{"deviceId", "Line1.Press"}, {"port", 502}}}}));
    EXPECT_EQ(requests[1].variables, (Json{{"deviceId", "Line1.Press"}, {"port", 503}}));
    EXPECT_EQ(requests[2].variables, Json::object());
    EXPECT_EQ(requests[3].variables, (Json{{"deviceId", "Line1.Press"}}));
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(TamsoCoreRepoTest, DeviceListsWithoutListOrOrderNumbersAreRead)
{
    signIn();
    // Two devices whose answers lack orderNumber.
    core.control({{"devices", Json::array({{{"deviceId", "A.One"}, {"orderNumber", 1}, {"port", 502}},
                                           {{"deviceId", "A.Two"}, {"orderNumber", 2}, {"port", 503}}})},
                  {"omitFields", Json::array({"orderNumber"})}});

    const ResState<QList<KepwareDevice>> withoutOrder = runTask(repo().getKepwareDevices());
    ASSERT_TRUE(withoutOrder.isSuccess()) << failureMessage(withoutOrder).toStdString();
    ASSERT_EQ(withoutOrder.data()->size(), 2);
    EXPECT_EQ(withoutOrder.data()->at(0).deviceId, QStringLiteral("A.One"));
    // A missing orderNumber reads as 0 instead of failing the whole list.
    EXPECT_EQ(withoutOrder.data()->at(0).orderNumber, 0);
    EXPECT_EQ(withoutOrder.data()->at(1).port, 503);

    // A null device list reads as an empty list and counts as success.
    core.control({{"nullFields", Json::array({"getAllKepwareDevices"})}});
    const ResState<QList<KepwareDevice>> nullList = runTask(repo().getKepwareDevices());
    ASSERT_TRUE(nullList.isSuccess()) << failureMessage(nullList).toStdString();
    EXPECT_TRUE(nullList.data()->isEmpty());
}

// One failing device call. `operation` turns any of the four result types into its failure message
// so all of them fit one table. An empty logLine means no log line is expected.
struct DeviceFailureCase
{
    const char *name;
    std::function<QCoro::Task<QString>(const TamsoCoreRepo &)> operation; // answers the failure message
    Json control;
    QString message;
    QString logLine; // empty: nothing appended
};

// Awaits the repo task it is given and keeps only the failure message, giving every operation the
// same QString result.
template <typename T> QCoro::Task<QString> messageOf(QCoro::Task<ResState<T>> task)
{
    const ResState<T> result = co_await std::move(task);
    co_return failureMessage(result);
}

TEST_F(TamsoCoreRepoTest, DeviceOperationFailuresAreReportedWithTheirPrefixes)
{
    const auto list = [](const TamsoCoreRepo &r) { return messageOf(r.getKepwareDevices()); };
    const auto create = [](const TamsoCoreRepo &r) {
        return messageOf(r.createKepwareDevice(QStringLiteral("A.One"), 502));
    };
    const auto update = [](const TamsoCoreRepo &r) {
        return messageOf(r.updateKepwareDevicePort(QStringLiteral("A.Missing"), 502));
    };
    const auto remove = [](const TamsoCoreRepo &r) {
        return messageOf(r.deleteKepwareDevice(QStringLiteral("A.One")));
    };
    // noData answers the next request with null data; body answers it once with the given data
    // object.
    const Json noData = faultCommand({{"respond", "nullData"}, {"times", 1}});
    const auto body = [](Json data) {
        return faultCommand({{"respond", "body"}, {"body", {{"data", data}}}, {"times", 1}});
    };

    // Each case combines an operation with a malformed answer, a fake-side rule (duplicate or
    // unknown device) or an HTTP error. The message carries the operation's own prefix. The update
    // case with a null device expects no log line.
    const DeviceFailureCase cases[] = {
        {"list: no data", list, noData, QStringLiteral("Failed to fetch devices: No data received"),
         QStringLiteral("❌ TamsoCoreRepo: Failed to fetch devices: No data received\n")},
        {"list: not a list", list, body({{"getAllKepwareDevices", "many"}}),
         QStringLiteral("Failed to fetch devices: getAllKepwareDevices is not a list"),
         QStringLiteral("❌ TamsoCoreRepo: Failed to fetch devices: getAllKepwareDevices is not a list")},
        {"list: port not an integer", list,
         body({{"getAllKepwareDevices", {{{"deviceId", "A.One"}, {"port", "502"}}}}}),
         QStringLiteral("Failed to fetch devices: JSON format error at \"port\": expected an integer, found string"),
         QStringLiteral("❌ TamsoCoreRepo: Failed to fetch devices: JSON format error at \"port\": expected an "
                        "integer, found string")},
        {"create: duplicate",
         create,
         {{"devices", Json::array({{{"deviceId", "A.One"}, {"orderNumber", 1}, {"port", 502}}})}},
         QStringLiteral("Failed to create device: GraphQL error: Device A.One already exists"),
         QStringLiteral("❌ TamsoCoreRepo: Failed to create device: GraphQL error: Device A.One already exists")},
        {"create: no data", create, noData, QStringLiteral("Failed to create device: No data received"),
         QStringLiteral("❌ TamsoCoreRepo: Failed to create device: No data received")},
        {"create: no device",
         create,
         {{"nullFields", Json::array({"createKepwareDevice"})}},
         QStringLiteral("Failed to create device: Invalid response format"),
         QStringLiteral("❌ TamsoCoreRepo: Failed to create device: Invalid response format")},
        {"update: unknown device", update, Json::object(),
         QStringLiteral("Failed to update device port: GraphQL error: Device A.Missing not found"),
         QStringLiteral("❌ TamsoCoreRepo: Failed to update device port: GraphQL error: Device A.Missing not found\n")},
        {"update: no data", update, noData, QStringLiteral("Failed to update device port: No data received"),
         QStringLiteral("❌ TamsoCoreRepo: Failed to update device port: No data received\n")},
        {"update: no device", update, body({{"updateKepwareDevicePort", nullptr}}),
         QStringLiteral("Failed to update device port: Invalid response format"), QString()},
        {"delete: no data", remove, noData, QStringLiteral("Failed to delete device: No data received"),
         QStringLiteral("❌ TamsoCoreRepo: Failed to delete device: No data received")},
        {"delete: HTTP error", remove, faultCommand({{"respond", "http"}, {"status", 500}, {"times", 1}}),
         QStringLiteral("Failed to delete device: Server responded with HTTP 500"),
         QStringLiteral("❌ TamsoCoreRepo: Failed to delete device: Server responded with HTTP 500")},
    };
    for (const DeviceFailureCase &testCase : cases) {
        // Resets the fake, signs in again and only then applies the case's control, so the control
        // cannot disturb the sign-in.
        core.control({{"reset", true}});
        signIn();
        core.control(testCase.control);
        // Counts the log lines present before the call, so only the lines this call adds are
        // compared.
        const qsizetype linesBefore = logLines().size();

        EXPECT_EQ(runTask(testCase.operation(repo())), testCase.message) << testCase.name;

        const QStringList added = logLines().mid(linesBefore);
        EXPECT_EQ(added, testCase.logLine.isEmpty() ? QStringList() : QStringList{testCase.logLine}) << testCase.name;
    }
}

TEST_F(TamsoCoreRepoTest, RemovingAnUnknownDeviceStillAnswersItsIdentifier)
{
    signIn();

    // Deleting an identifier the fake does not know still succeeds and answers with that same
    // identifier.
    const ResState<QString> removed = runTask(repo().deleteKepwareDevice(QStringLiteral("A.Ghost")));

    ASSERT_TRUE(removed.isSuccess()) << failureMessage(removed).toStdString();
    EXPECT_EQ(*removed.data(), QStringLiteral("A.Ghost"));
}

} // namespace
