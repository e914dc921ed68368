// The side menu's support bundle against the simulated stack: what goes in,
// that no secret goes in, and that nothing is written or changed when the
// operator cancels or the write fails.
#include "home/logic/support/SupportBundleFlow.h"

#include "common/AppLogger.h"
#include "common/records/FleetBrokerCredentials.h"
#include "home/logic/support/SupportBundleQuestions.h"
#include "support/PlatformFakes.h"
#include "support/SecretScan.h"
#include "support/StackTestFixture.h"
#include "support/TaskTestHelpers.h"
#include "support/ZipEntries.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using test_support::runTask;
using Json = nlohmann::ordered_json;

const QString kStoredPassword = QStringLiteral("Larch&Secret-93");
const QString kAccessToken = QStringLiteral("acc-Birch-51f0e2");
const QString kRefreshToken = QStringLiteral("ref-Alder-a81c44");
const QString kUserToken = QStringLiteral("usr-Rowan-0d7e3b");
const QString kDatabasePassword = QStringLiteral("Db#Cedar-4411");
const QString kUpdateToken = QStringLiteral("ota-Maple-7c1e9d2b");
const QString kBrokerPassword = QStringLiteral("Mq!Spruce-208");
const QString kSignInPassword = QStringLiteral("Local-Yew-7731");
const QString kSettingsToken = QStringLiteral("set-Hazel-44aa01");
const QString kTomlPassword = QStringLiteral("Toml-Poplar-5150");

const QStringList kBundleFiles{
    QStringLiteral("versions.txt"), QStringLiteral("services.txt"),  QStringLiteral("public.toml"),
    QStringLiteral("settings.txt"), QStringLiteral("records.json"),  QStringLiteral("tamso_dozi.log"),
    QStringLiteral("operations.log"),
};

class ScriptedBundleQuestions final : public SupportBundleQuestions
{
public:
    QCoro::Task<bool> confirmContents(QStringList contents) override
    {
        shownContents = contents;
        co_return confirm;
    }
    QCoro::Task<std::optional<QString>> chooseFileToSave(QString, QString suggestedName, QString) override
    {
        suggested = suggestedName;
        co_return path;
    }
    QCoro::Task<std::optional<QString>> chooseFileToOpen(QString, QString) override { co_return std::nullopt; }
    bool isStillAsking() const override { return true; }

    bool confirm = true;
    std::optional<QString> path;
    QStringList shownContents;
    QString suggested;
};

class SupportBundleTest : public test_support::StackTestFixture
{
protected:
    void SetUp() override
    {
        StackTestFixture::SetUp();
        ASSERT_TRUE(documents.isValid());
        ASSERT_TRUE(output.isValid());
        runTask(logger.initialize());
        questions.path = bundlePath();
    }
    AppBindings bundleBindings() const
    {
        AppBindings withLogFile = bindings();
        withLogFile.appLogger = &logger;
        return withLogFile;
    }
    QString bundlePath() const { return output.filePath(QStringLiteral("bundle.zip")); }
    // Every kind of secret the program keeps, in every place it keeps one.
    void plantSecrets()
    {
        ASSERT_TRUE(runTask(secureStorage.writeData(QStringLiteral("password"), kStoredPassword)).isSuccess());
        ASSERT_TRUE(runTask(secureStorage.saveAccessToken(kAccessToken)).isSuccess());
        ASSERT_TRUE(runTask(secureStorage.saveRefreshToken(kRefreshToken)).isSuccess());
        UserModel user;
        user.userId = QStringLiteral("u-17");
        user.accessToken = kUserToken;
        ASSERT_TRUE(runTask(secureStorage.saveCurrentUser(user)).isSuccess());
        TamsoCoreModel core;
        core.version = QStringLiteral("1.1.1");
        core.dbUsername = QStringLiteral("tamso");
        core.dbPassword = kDatabasePassword;
        core.otaAccessToken = kUpdateToken;
        ASSERT_TRUE(runTask(secureStorage.saveTamsoCore(core)).isSuccess());
        ASSERT_TRUE(runTask(secureStorage.saveFleetBrokerCredentials(
                                FleetBrokerCredentials{QStringLiteral("panel"), kBrokerPassword}))
                        .isSuccess());
        setSetting(QLatin1String(AppSettings::kLocalSignInPassword), kSignInPassword);
        setSetting(QLatin1String(AppSettings::kDefaultUpdateAccessToken), kSettingsToken);
        stack.writePublicToml(QStringLiteral("[postgres]\ndbport = 5550\npassword = \"%1\" # the database's\n"
                                             "[mosquitto]\nport = 2220\n")
                                  .arg(kTomlPassword));
        // A line that should never have quoted one does not carry it out.
        appLog.append(QStringLiteral("Connecting with %1\n").arg(kDatabasePassword));
        runTask(logger.log(QStringLiteral("Update token %1 refused").arg(kUpdateToken)));
    }
    QMap<QString, QByteArray> bundleFiles() const
    {
        QMap<QString, QByteArray> files;
        const auto entries = test_support::zipEntriesOf(bundlePath());
        if (entries)
            for (const auto &[name, bytes] : *entries)
                files.insert(name, bytes);
        return files;
    }

    QTemporaryDir documents;
    test_support::FolderKnownFolders folders{documents.path()};
    AppLogger logger{folders};
    QTemporaryDir output;
    ScriptedBundleQuestions questions;
    SupportBundleFlow flow{bundleBindings(), &questions};
};

TEST_F(SupportBundleTest, TheBundleCarriesWhatSupportNeedsWithEverySecretHidden)
{
    plantSecrets();
    stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("running"));
    stack.setServiceStatus(QStringLiteral("mosquitto"), QStringLiteral("stopped"));
    AppPortConfigModel ports;
    ports.postgresPort = 5550;
    ports.uplinkPort = 2220;
    storePortConfig(ports);

    const std::optional<SupportBundleOutcome> outcome = runTask(flow.run());
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->saved) << outcome->text.toStdString();
    EXPECT_TRUE(outcome->text.startsWith(QStringLiteral("Support bundle saved: "))) << outcome->text.toStdString();
    EXPECT_TRUE(appLog.logs().contains(outcome->text + QLatin1Char('\n')));
    EXPECT_TRUE(questions.suggested.startsWith(QStringLiteral("tamso_dozi_support_")));

    // The operator saw one line for each file that went in, in order.
    const QMap<QString, QByteArray> files = bundleFiles();
    ASSERT_EQ(questions.shownContents.size(), kBundleFiles.size());
    for (qsizetype i = 0; i < kBundleFiles.size(); ++i) {
        EXPECT_TRUE(questions.shownContents.at(i).startsWith(kBundleFiles.at(i) + QStringLiteral(": ")));
        EXPECT_TRUE(files.contains(kBundleFiles.at(i))) << kBundleFiles.at(i).toStdString();
    }
    EXPECT_EQ(files.size(), kBundleFiles.size());

    test_support::SecretScan scan;
    scan.addSecrets({kStoredPassword, kAccessToken, kRefreshToken, kUserToken, kDatabasePassword, kUpdateToken,
                     kBrokerPassword, kSignInPassword, kSettingsToken, kTomlPassword});
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        scan.addText(file.key(), QString::fromUtf8(file.value()));
    EXPECT_EQ(scan.leaks(), QStringList());

    // What is not secret is there to read.
    const auto text = [&files](const char *name) { return QString::fromUtf8(files.value(QLatin1String(name))); };
    EXPECT_TRUE(text("services.txt").contains(QStringLiteral("postgres: running, port 5550")));
    EXPECT_TRUE(text("services.txt").contains(QStringLiteral("mosquitto: stopped, port 2220")));
    EXPECT_TRUE(text("services.txt").contains(QStringLiteral("tamso-core: ")));
    EXPECT_TRUE(text("versions.txt").contains(QStringLiteral("Tool: 0.5.5")));
    EXPECT_TRUE(text("public.toml").contains(QStringLiteral("dbport = 5550")));
    EXPECT_TRUE(text("public.toml").contains(QStringLiteral("password = \"<hidden>\"")));
    EXPECT_TRUE(text("settings.txt").contains(QStringLiteral("localSignInPassword = <hidden>\n")));
    EXPECT_TRUE(text("settings.txt").contains(QStringLiteral("operationLogLines = 10000\n")));
    EXPECT_TRUE(text("settings.txt").contains(QStringLiteral("fleetTopicPrefix = tamso/fleet\n")));
    EXPECT_TRUE(text("operations.log").contains(QStringLiteral("Connecting with <hidden>")));
    EXPECT_TRUE(text("tamso_dozi.log").contains(QStringLiteral("Update token <hidden> refused")));

    const Json records = Json::parse(files.value(QStringLiteral("records.json")).toStdString());
    ASSERT_TRUE(records["tamso_core"].is_object() && records["user_infor"].is_object() &&
                records["fleet_broker_credentials"].is_object())
        << records.dump(2);
    EXPECT_EQ(records["tamso_core"]["dbUsername"], "tamso");
    EXPECT_EQ(records["tamso_core"]["dbPassword"], "<hidden>");
    EXPECT_EQ(records["tamso_core"]["otaAccessToken"], "<hidden>");
    EXPECT_EQ(records["user_infor"]["userId"], "u-17");
    EXPECT_EQ(records["fleet_broker_credentials"]["userName"], "panel");
    EXPECT_EQ(records["password"], "<hidden>");
    EXPECT_EQ(records["refreshToken"], "<hidden>");
    EXPECT_TRUE(records.contains("app_port_config"));
}

TEST_F(SupportBundleTest, CancellingWritesNothingAFailedWriteSaysSoAndATypedNameGetsItsExtension)
{
    // Cancelled at the list of contents, then at the file chooser.
    questions.confirm = false;
    EXPECT_EQ(runTask(flow.run()), std::nullopt);
    questions.confirm = true;
    questions.path = std::nullopt;
    EXPECT_EQ(runTask(flow.run()), std::nullopt);
    EXPECT_FALSE(QFile::exists(bundlePath()));
    EXPECT_FALSE(logText().contains(QStringLiteral("Support bundle")));

    questions.path = output.filePath(QStringLiteral("no such folder/bundle.zip"));
    const std::optional<SupportBundleOutcome> failed = runTask(flow.run());
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->saved);
    EXPECT_TRUE(failed->text.startsWith(QStringLiteral("Cannot write the support bundle: ")))
        << failed->text.toStdString();
    EXPECT_TRUE(logText().contains(failed->text));
    EXPECT_FALSE(flow.isRunning());

    // A name typed without its extension gets one.
    questions.path = output.filePath(QStringLiteral("typed"));
    const std::optional<SupportBundleOutcome> saved = runTask(flow.run());
    ASSERT_TRUE(saved && saved->saved);
    EXPECT_TRUE(QFile::exists(output.filePath(QStringLiteral("typed.zip"))));
}

TEST_F(SupportBundleTest, AnUnreadableStoreIsNamedInTheBundleAndLeftAsItIs)
{
    plantSecrets();
    const std::map<std::string, std::string> before = secretStore.values;
    secretStore.corrupted = true;

    const std::optional<SupportBundleOutcome> outcome = runTask(flow.run());
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->saved) << outcome->text.toStdString();
    EXPECT_EQ(secretStore.deleteAllCalls, 0);
    EXPECT_EQ(secretStore.values, before);
    const Json records = Json::parse(bundleFiles().value(QStringLiteral("records.json")).toStdString());
    ASSERT_TRUE(records.contains("tamso_core"));
    EXPECT_TRUE(QString::fromStdString(records["tamso_core"].get<std::string>()).startsWith(QStringLiteral("unreadable: ")));
}

} // namespace
