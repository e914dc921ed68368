// Every password and token a run handles, searched for in everything the run
// leaves behind: console, log file, operation log, failure texts and the
// store's files.
#include "common/AppLogger.h"
#include "common/SecureStorage.h"
#include "home/logic/tamso_core/TamsoCoreCubit.h"
#include "platform/linux/LinuxSecretStore.h"
#include "support/ConsoleCapture.h"
#include "support/CoreServiceTestFixture.h"
#include "support/PlatformFakes.h"
#include "support/QtPrinters.h"
#include "support/SecretScan.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using test_support::runTask;
using Json = nlohmann::ordered_json;

const QString kPhone = QStringLiteral("0912345678");
const QString kPassword = QStringLiteral("Larch&Secret-93");
const QString kDatabasePassword = QStringLiteral("Db#Cedar-4411");
const QString kUpdateToken = QStringLiteral("ota-Maple-7c1e9d2b");

class SecretsScanTest : public test_support::CoreServiceTestFixture
{
protected:
    void SetUp() override
    {
        CoreServiceTestFixture::SetUp();
        ASSERT_TRUE(documents.isValid());
        ASSERT_TRUE(storeFolder.isValid());
        core.setAccounts({LoginRequestModel{kPhone, kPassword}, fallbackAccount()});
        QObject::connect(&cubit, &StateHolderBase::stateChanged, [this] {
            stateTexts.append(std::visit([](const auto &state) { return state.toString(); }, cubit.state()));
        });
    }

    QTemporaryDir documents;
    test_support::FolderKnownFolders folders{documents.path()};
    AppLogger logger{folders};
    QTemporaryDir storeFolder;
    TamsoCoreCubit cubit{bindings()};
    QStringList stateTexts;
};

TEST_F(SecretsScanTest, NoPasswordOrTokenIsLeftInTheClearAnywhere)
{
    test_support::ConsoleCapture console;
    QStringList failureTexts;
    {
        runTask(logger.initialize());
        runTask(logger.log(QStringLiteral("Start-up")));

        // Sign-in, renewal ahead of use, renewal after a rejected token.
        runTask(cubit.login(kPhone, kPassword));
        advanceClock(23LL * 60 * 60 * 1000);
        runTask(cubit.getKepwareDevices());
        core.control({{"expireTokens", true}});
        runTask(cubit.createKepwareDevice(QStringLiteral("Line1.Press"), 502));

        // What the run stored goes into the store on disk as a real run keeps
        // it, with the records that hold the database password and the
        // update token; then everything is read back.
        platform::LinuxSecretStore diskStore(storeFolder.path().toStdString());
        SecureStorage disk(diskStore);
        for (const auto &[key, value] : secretStore.values)
            EXPECT_TRUE(runTask(disk.writeData(QString::fromStdString(key), QString::fromStdString(value))).isSuccess());
        TamsoCoreModel coreRecord;
        coreRecord.dbPassword = kDatabasePassword;
        coreRecord.otaAccessToken = kUpdateToken;
        EXPECT_TRUE(runTask(disk.saveTamsoCore(coreRecord)).isSuccess());
        UserModel user;
        user.accessToken = stored(SecureStorage::kAccessToken);
        EXPECT_TRUE(runTask(disk.saveCurrentUser(user)).isSuccess());
        EXPECT_EQ(runTask(disk.loadTamsoCore()).data()->dbPassword, kDatabasePassword);
        EXPECT_TRUE(runTask(disk.getAccessToken()).isSuccess());
        EXPECT_TRUE(runTask(disk.loadData(QString::fromLatin1(SecureStorage::kPassword))).isSuccess());

        // Failures that involve the secrets.
        const auto refused = runTask(repo().login(LoginRequestModel{kPhone, kPassword + QStringLiteral("x")}));
        if (refused.isFailed() && refused.error())
            failureTexts << refused.error()->message;
    }
    const QString consoleText = console.finish();

    test_support::SecretScan scan;
    scan.addSecrets({kPassword, kPassword + QStringLiteral("x"), kDatabasePassword, kUpdateToken,
                     settings->fallbackPassword(), settings->uninstallConfirmPassword()});
    for (const auto &token : core.state().value("issuedTokens", Json::array()))
        scan.addSecret(QString::fromStdString(token.get<std::string>()));
    ASSERT_GE(scan.secretCount(), 7) << "the run handed out no tokens";

    scan.addText(QStringLiteral("the console"), consoleText);
    scan.addLines(QStringLiteral("the operation log"), logLines());
    scan.addLines(QStringLiteral("the published states"), stateTexts);
    scan.addLines(QStringLiteral("the failure texts"), failureTexts);
    ASSERT_TRUE(logger.logFilePath().has_value());
    scan.addFile(QStringLiteral("the log file"), *logger.logFilePath());
    scan.addFolder(QStringLiteral("the store folder"), storeFolder.path());
    EXPECT_EQ(scan.leaks(), QStringList());

    // The scan itself finds what it looks for.
    test_support::SecretScan control;
    control.addSecret(kPassword);
    control.addText(QStringLiteral("a planted line"), QStringLiteral("password=") + kPassword.toUtf8().toBase64());
    EXPECT_EQ(control.leaks().size(), 1);
}

} // namespace
