#include "home/logic/tamso_core/TamsoCoreCubit.h"

#include "common/SecureStorage.h"
#include "support/CoreServiceTestFixture.h"
#include "support/QtPrinters.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

namespace {

using test_support::faultCommand;
using test_support::runTask;
using Json = nlohmann::ordered_json;

const QString kPhone = QStringLiteral("0987654321");
const QString kPassword = QStringLiteral("Pine#2024!");

// The text form of every state the holder publishes, in order.
class PublishedStates
{
public:
    explicit PublishedStates(TamsoCoreCubit &cubit)
        : m_cubit(&cubit)
    {
        QObject::connect(&cubit, &StateHolderBase::stateChanged, [this] {
            texts.append(std::visit([](const auto &state) { return state.toString(); }, m_cubit->state()));
        });
    }
    QStringList texts;

private:
    TamsoCoreCubit *m_cubit;
};

class TamsoCoreCubitTest : public test_support::CoreServiceTestFixture
{
protected:
    void SetUp() override
    {
        CoreServiceTestFixture::SetUp();
        core.setAccounts({LoginRequestModel{kPhone, kPassword}});
    }

    // Signs the holder's repository in, so device operations have a token.
    void signInCubit()
    {
        runTask(cubit.login(kPhone, kPassword));
        ASSERT_TRUE(cubit.is<LoginTamsoCoreSuccess>());
        core.clearRequests();
        published.texts.clear();
    }

    TamsoCoreCubit cubit{bindings()};
    PublishedStates published{cubit};
};

// --- Sign-in ------------------------------------------------------------------------------

TEST_F(TamsoCoreCubitTest, SignInStoresCredentialsAndTokens)
{
    runTask(cubit.login(kPhone, kPassword));

    EXPECT_EQ(published.texts,
              (QStringList{QStringLiteral("ShowLoading()"), QStringLiteral("LoginTamsoCoreSuccess()")}));
    EXPECT_EQ(stored(SecureStorage::kPhoneNumber), kPhone);
    EXPECT_EQ(stored(SecureStorage::kPassword), kPassword);
    EXPECT_EQ(stored(SecureStorage::kAccessToken), tokens.accessToken());
    EXPECT_FALSE(stored(SecureStorage::kRefreshToken).isEmpty());
}

TEST_F(TamsoCoreCubitTest, RefusedSignInStoresNothing)
{
    runTask(cubit.login(kPhone, QStringLiteral("Wrong#Pass1")));

    EXPECT_EQ(published.texts,
              (QStringList{QStringLiteral("ShowLoading()"),
                           QStringLiteral("LoginTamsoCoreFailed(message: Login failed: GraphQL error: Invalid phone "
                                          "number or password)")}));
    EXPECT_EQ(stored(SecureStorage::kPhoneNumber), QString());
    EXPECT_EQ(stored(SecureStorage::kPassword), QString());
}

TEST_F(TamsoCoreCubitTest, CheckingTheSignInUsesStoredCredentialsOnly)
{
    runTask(cubit.checkLoginStatus());
    EXPECT_EQ(published.texts, (QStringList{QStringLiteral("ShowLoading()"), QStringLiteral("TamsoCoreInitial()")}));
    EXPECT_TRUE(core.requests().isEmpty());

    store(SecureStorage::kPhoneNumber, kPhone);
    store(SecureStorage::kPassword, kPassword);
    published.texts.clear();
    runTask(cubit.checkLoginStatus());
    EXPECT_EQ(published.texts,
              (QStringList{QStringLiteral("ShowLoading()"), QStringLiteral("LoginTamsoCoreSuccess()")}));
    EXPECT_EQ(core.operationNames(), QStringList{QStringLiteral("UserLogin")});
}

// --- Devices --------------------------------------------------------------------------------

struct DeviceStateCase
{
    const char *name;
    Json control;
    std::function<QCoro::Task<>(TamsoCoreCubit &)> operation;
    QString finalState;
};

QCoro::Task<> ignoreAnswer(QCoro::Task<bool> task)
{
    co_await std::move(task);
}

TEST_F(TamsoCoreCubitTest, DeviceOperationsPublishTheirResultStates)
{
    const Json oneDevice = {{"devices", Json::array({{{"deviceId", "A.One"}, {"orderNumber", 4}, {"port", 502}}})}};
    const auto list = [](TamsoCoreCubit &c) { return c.getKepwareDevices(); };
    const auto create = [](TamsoCoreCubit &c) {
        return ignoreAnswer(c.createKepwareDevice(QStringLiteral("A.One"), 502));
    };
    const auto update = [](TamsoCoreCubit &c) {
        return ignoreAnswer(c.updateKepwareDevicePort(QStringLiteral("A.One"), 510));
    };
    const auto remove = [](TamsoCoreCubit &c) { return c.deleteKepwareDevice(QStringLiteral("A.One")); };
    const DeviceStateCase cases[] = {
        {"listed", oneDevice, list,
         QStringLiteral("KepwareDevicesLoaded([KepwareDevice(deviceId: A.One, orderNumber: 4, port: 502)])")},
        {"null list",
         {{"nullFields", Json::array({"getAllKepwareDevices"})}},
         list,
         QStringLiteral("KepwareDevicesLoaded([])")},
        {"list failed", faultCommand({{"respond", "http"}, {"status", 500}}), list,
         QStringLiteral("KepwareDevicesLoadFailed(message: Failed to fetch devices: Server responded with HTTP 500)")},
        {"created", Json::object(), create,
         QStringLiteral("KepwareDeviceCreated(KepwareDevice(deviceId: A.One, orderNumber: 1, port: 502))")},
        {"create failed", oneDevice, create,
         QStringLiteral("KepwareDeviceCreateFailed(message: Failed to create device: GraphQL error: Device A.One "
                        "already exists)")},
        {"updated", oneDevice, update,
         QStringLiteral("KepwareDevicePortUpdated(KepwareDevice(deviceId: A.One, orderNumber: 4, port: 510))")},
        {"update failed", Json::object(), update,
         QStringLiteral("KepwareDevicePortUpdateFailed(message: Failed to update device port: GraphQL error: Device "
                        "A.One not found)")},
        {"deleted", oneDevice, remove, QStringLiteral("KepwareDeviceDeleted(deviceId: A.One)")},
        // The service's false answer is not examined.
        {"deleted unknown", Json::object(), remove, QStringLiteral("KepwareDeviceDeleted(deviceId: A.One)")},
        {"delete failed", faultCommand({{"respond", "nullData"}}), remove,
         QStringLiteral("KepwareDeviceDeleteFailed(message: Failed to delete device: No data received)")},
    };
    for (const DeviceStateCase &testCase : cases) {
        core.control({{"reset", true}});
        core.setAccounts({LoginRequestModel{kPhone, kPassword}});
        signInCubit();
        core.control(testCase.control);

        runTask(testCase.operation(cubit));

        EXPECT_EQ(published.texts, (QStringList{QStringLiteral("ShowLoading()"), testCase.finalState}))
            << testCase.name;
    }
}

TEST_F(TamsoCoreCubitTest, WithoutAnyTokenTheDeviceListFailsAsUnauthenticated)
{
    core.control({{"refuseSignIn", true}});

    runTask(cubit.getKepwareDevices());

    EXPECT_EQ(published.texts,
              (QStringList{QStringLiteral("ShowLoading()"),
                           QStringLiteral("KepwareSessionRefused(message: Authentication required. Please login "
                                          "first.)")}));
}

TEST_F(TamsoCoreCubitTest, AChangedPasswordEndsTheSessionAsRefused)
{
    signInCubit();
    // The password changed elsewhere: the token and its renewal are refused,
    // and the stored credentials no longer sign in.
    core.setAccounts({LoginRequestModel{kPhone, QStringLiteral("Changed#2025")}});
    core.control({{"expireTokens", true}, {"expireRefreshTokens", true}});

    runTask(cubit.getKepwareDevices());

    ASSERT_FALSE(published.texts.isEmpty());
    EXPECT_TRUE(published.texts.last().startsWith(QStringLiteral("KepwareSessionRefused(message: Failed to fetch "
                                                                 "devices: GraphQL error: Unauthorized")))
        << published.texts.last().toStdString();

    // Any other failure of the list stays a failed load.
    core.setAccounts({LoginRequestModel{kPhone, kPassword}});
    signInCubit();
    core.addFault({{"operation", "GetKepwareDevices"},
                   {"respond", "graphqlError"},
                   {"message", "Busy"},
                   {"code", "INTERNAL"},
                   {"times", 1}});
    runTask(cubit.getKepwareDevices());
    EXPECT_TRUE(cubit.is<KepwareDevicesLoadFailed>());
}

TEST_F(TamsoCoreCubitTest, SilentChangesPublishNothingAndAnswerTheOutcome)
{
    signInCubit();

    EXPECT_TRUE(runTask(cubit.createKepwareDevice(QStringLiteral("A.One"), 502, true)));
    EXPECT_FALSE(runTask(cubit.createKepwareDevice(QStringLiteral("A.One"), 502, true)));
    EXPECT_TRUE(runTask(cubit.updateKepwareDevicePort(QStringLiteral("A.One"), 503, true)));
    EXPECT_FALSE(runTask(cubit.updateKepwareDevicePort(QStringLiteral("A.Missing"), 503, true)));

    EXPECT_TRUE(published.texts.isEmpty());
    EXPECT_TRUE(cubit.is<LoginTamsoCoreSuccess>());
}

TEST_F(TamsoCoreCubitTest, EachDeviceChangeAskedForLeavesItsNoticeInTheOperationLog)
{
    signInCubit();
    const qsizetype before = logLines().size();

    runTask(ignoreAnswer(cubit.createKepwareDevice(QStringLiteral("A.One"), 502)));
    runTask(ignoreAnswer(cubit.updateKepwareDevicePort(QStringLiteral("A.One"), 510)));
    runTask(ignoreAnswer(cubit.updateKepwareDevicePort(QStringLiteral("A.Missing"), 510)));
    runTask(ignoreAnswer(cubit.createKepwareDevice(QStringLiteral("B.Two"), 600, true))); // an import's row
    runTask(cubit.deleteKepwareDevice(QStringLiteral("A.One")));
    runTask(cubit.getKepwareDevices());

    EXPECT_EQ(logLines().mid(before),
              (QStringList{QStringLiteral("Device A.One created successfully!\n"),
                           QStringLiteral("Device A.One port updated to 510\n"),
                           // the service client's own line, then the notice's
                           QStringLiteral("❌ TamsoCoreRepo: Failed to update device port: GraphQL error: Device "
                                          "A.Missing not found\n"),
                           QStringLiteral("Failed to update port: Failed to update device port: GraphQL error: "
                                          "Device A.Missing not found\n"),
                           QStringLiteral("Device A.One deleted successfully!\n")}));
}

TEST_F(TamsoCoreCubitTest, ALoadedListIsPublishedAgainWhenReloaded)
{
    signInCubit();

    runTask(cubit.getKepwareDevices());
    // Equal device lists are still different states: devices compare by identity.
    const KepwareDevicesLoaded first = std::get<KepwareDevicesLoaded>(cubit.state());
    runTask(cubit.getKepwareDevices());

    EXPECT_EQ(published.texts.count(QStringLiteral("KepwareDevicesLoaded([])")), 2);
    EXPECT_FALSE(first == std::get<KepwareDevicesLoaded>(cubit.state()));
}

// --- A holder that goes away while the service is busy ----------------------------------------

TEST_F(TamsoCoreCubitTest, DestroyingTheHolderDuringARequestIsSafe)
{
    signInCubit();
    core.addFault({{"operation", "GetKepwareDevices"}, {"delayMs", 300}, {"times", 1}});
    auto leaving = std::make_unique<TamsoCoreCubit>(bindings());

    QCoro::Task<> pending = leaving->getKepwareDevices();
    leaving.reset();
    runTask(std::move(pending)); // resumes after the holder is gone

    EXPECT_EQ(core.operationNames(), QStringList{QStringLiteral("GetKepwareDevices")});
}

TEST_F(TamsoCoreCubitTest, DestroyingTheHolderDuringSignInStoresNothing)
{
    core.addFault({{"operation", "UserLogin"}, {"delayMs", 300}, {"times", 1}});
    auto leaving = std::make_unique<TamsoCoreCubit>(bindings());

    QCoro::Task<> pending = leaving->login(kPhone, kPassword);
    leaving.reset();
    runTask(std::move(pending));

    EXPECT_EQ(stored(SecureStorage::kPassword), QString());
}

TEST_F(TamsoCoreCubitTest, AServiceThatNeverAnswersEndsInAFailureState)
{
    signInCubit();
    setSetting(AppSettings::kCoreServiceRequestTimeoutMs, QStringLiteral("300"));
    core.addFault({{"operation", "GetKepwareDevices"}, {"delayMs", 5000}, {"times", 1}});

    runTask(cubit.getKepwareDevices());

    EXPECT_EQ(published.texts,
              (QStringList{QStringLiteral("ShowLoading()"),
                           QStringLiteral("KepwareDevicesLoadFailed(message: Failed to fetch devices: Network error: "
                                          "no answer within 300 ms)")}));
}

} // namespace
