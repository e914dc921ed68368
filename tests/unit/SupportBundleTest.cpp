// The side menu's support bundle against the simulated stack: what goes in,
// that no secret goes in, and that nothing is written or changed when the
// operator cancels or the write fails.
#include "home/logic/support/SupportBundleFlow.h"

#include "common/AppLogger.h"
#include "common/OperationLogFile.h"
#include "common/records/FleetBrokerCredentials.h"
#include "home/logic/support/SupportBundleQuestions.h"
#include "support/PlatformFakes.h"
#include "support/SecretScan.h"
#include "support/StackTestFixture.h"
#include "support/TaskTestHelpers.h"
#include "support/ZipEntries.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <QFile>
#include <QUrl>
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
    QCoro::Task<bool> confirmContents(QStringList contents, QStringList tooShort) override
    {
        shownContents = contents;
        tooShortToSearch = tooShort;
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
    QStringList tooShortToSearch;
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
    QString operationLogPath() const { return OperationLogFile::pathBeside(*logger.logFilePath()); }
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
    // Written back by the TOML writer, which may quote either way.
    EXPECT_TRUE(text("public.toml").contains(QRegularExpression(QStringLiteral("password = [\"']<hidden>[\"']"))))
        << text("public.toml").toStdString();
    EXPECT_TRUE(text("settings.txt").contains(QStringLiteral("localSignInPassword = <hidden>\n")));
    EXPECT_TRUE(text("settings.txt").contains(QStringLiteral("operationLogLines = 10000\n")));
    EXPECT_TRUE(text("settings.txt").contains(QStringLiteral("fleetTopicPrefix = tamso/fleet\n")));
    EXPECT_TRUE(text("operations.log").contains(QStringLiteral("Connecting with <hidden>")));
    EXPECT_TRUE(text("tamso_dozi.log").contains(QStringLiteral("Update token <hidden> refused")));

    const Json records = Json::parse(files.value(QStringLiteral("records.json")).toStdString());
    ASSERT_TRUE(records["tamso_core"].is_object() && records["user_infor"].is_object()) << records.dump(2);
    EXPECT_EQ(records["tamso_core"]["dbUsername"], "tamso");
    EXPECT_EQ(records["tamso_core"]["dbPassword"], "<hidden>");
    EXPECT_EQ(records["tamso_core"]["otaAccessToken"], "<hidden>");
    EXPECT_EQ(records["user_infor"]["userId"], "u-17");
    // Stored under a secret's name: hidden whole, whatever its JSON holds.
    EXPECT_EQ(records["fleet_broker_credentials"], "<hidden>");
    EXPECT_EQ(records["password"], "<hidden>");
    EXPECT_EQ(records["refreshToken"], "<hidden>");
    EXPECT_TRUE(records.contains("app_port_config"));
}

// Every form a secret can take where the bundle looks: values that parse as
// JSON under a secret's name, URLs with a password (plain, percent-encoded,
// encoded inside another URL) in the settings, the records, public.toml and
// lines an older program wrote, secrets in TOML inline tables and multi-line
// strings and under short key names, tokens nobody stores any more in old log
// lines, and a secret too short to be searched for.
TEST_F(SupportBundleTest, NoSecretInAnyFormLeavesInAnyEntry)
{
    const QString jwt = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJvbGQtdXNlciJ9.b2xkLXNpZ25hdHVyZS14eXo");
    const QString oldHexToken = QStringLiteral("5f2b9c0e7a4d1e3f8b6a0c2d4e6f8a1b");
    const QString oldBearer = QStringLiteral("Rotated-Bearer-6a1f");
    const QString jsonArraySecret = QStringLiteral("90817263");
    const QString jsonObjectSecret = QStringLiteral("Json-Token-8841");
    const QString releasePassword = QStringLiteral("Rel-Pass/3302");
    const QString dnsPassword = QStringLiteral("Dns@Pass-7");
    const QString appUrlPassword = QStringLiteral("App-Pass-1190");
    const QString encodedUrlPassword = QStringLiteral("Ota-Enc-5521");
    const QString oldLogUrlPassword = QStringLiteral("Old-Url-4410");
    const QString shortSecret = QStringLiteral("Q7!");
    const QStringList tomlSecrets{QStringLiteral("Inline-Pw-77"), QStringLiteral("Multi-Tok-55"),
                                  QStringLiteral("Pwd-Val-66"),   QStringLiteral("Pass-Val-12"),
                                  QStringLiteral("Auth-Val-88"),  QStringLiteral("SecretKey-99")};

    ASSERT_TRUE(runTask(secureStorage.writeData(QStringLiteral("password"),
                                                QStringLiteral("[%1]").arg(jsonArraySecret)))
                    .isSuccess());
    ASSERT_TRUE(runTask(secureStorage.writeData(QStringLiteral("accessToken"),
                                                QStringLiteral("{\"a\":\"%1\"}").arg(jsonObjectSecret)))
                    .isSuccess());
    QUrl dnsUrl(QStringLiteral("mqtts://mqtt.example.com:8883"));
    dnsUrl.setUserName(QStringLiteral("panel"));
    dnsUrl.setPassword(dnsPassword);
    ASSERT_TRUE(runTask(secureStorage.saveDnsPortConfig(
                            DnsPortConfigModel{QStringLiteral("mqtt.example.com"), 8883, 2221, dnsUrl.toString()}))
                    .isSuccess());
    QUrl release(QStringLiteral("https://releases.example.com/base"));
    release.setUserName(QStringLiteral("op"));
    release.setPassword(releasePassword);
    setSetting(QLatin1String(AppSettings::kReleaseRepositoryBaseUrl), release.toString());
    setSetting(QLatin1String(AppSettings::kUninstallConfirmPassword), shortSecret);

    const QString encodedOtaUrl = QString::fromLatin1(
        QUrl::toPercentEncoding(QStringLiteral("https://ota:%1@ota.example.com/x").arg(encodedUrlPassword)));
    stack.writePublicToml(QStringLiteral("[postgres]\ndbport = 5550\n"
                                         "[tamso_core]\nport = 12345\n"
                                         "app_url = \"https://app:%1@app.example.com\"\n"
                                         "ota_url = \"%2\"\n"
                                         "db = { host = \"127.0.0.1\", pass = \"%3\" }\n"
                                         "token = \"\"\"\n%4\n\"\"\"\n"
                                         "pwd = \"%5\"\npass = '%6'\nauth = \"%7\"\nsecret_key = \"%8\"\n")
                              .arg(appUrlPassword, encodedOtaUrl, tomlSecrets[0], tomlSecrets[1], tomlSecrets[2],
                                   tomlSecrets[3], tomlSecrets[4], tomlSecrets[5]));

    // Lines an older program wrote, before anything was masked at the source.
    const QString oldUrlLine =
        QStringLiteral("Excute cmd: modify --name tamso-core --field server_name --value \"mqtts://panel:%1@old.example\"\n")
            .arg(oldLogUrlPassword);
    {
        OperationLogFile older(operationLogPath());
        const QDateTime at = QDateTime::currentDateTime();
        older.append(at, oldUrlLine);
        older.append(at, QStringLiteral("Response: {\"data\":{\"session\":\"%1\",\"t\":\"%2\"}}\n").arg(oldHexToken, jwt));
        older.append(at, QStringLiteral("Header Bearer %1 sent\n").arg(oldBearer));
        older.append(at, QStringLiteral("{\"pwd\":\"%1\"}\n").arg(shortSecret));
    }
    appLog.attachFile(std::make_unique<OperationLogFile>(operationLogPath()));
    appLog.append(QStringLiteral("Loaded %1\n").arg(jsonObjectSecret));
    {
        QFile applicationLog(*logger.logFilePath());
        ASSERT_TRUE(applicationLog.open(QIODevice::Append));
        applicationLog.write(QStringLiteral("[2026-01-01T00:00:00.000] Fetching %1\n")
                                 .arg(release.toString(QUrl::FullyEncoded))
                                 .toUtf8());
    }

    const std::optional<SupportBundleOutcome> outcome = runTask(flow.run());
    ASSERT_TRUE(outcome && outcome->saved) << (outcome ? outcome->text.toStdString() : std::string());

    const QMap<QString, QByteArray> files = bundleFiles();
    ASSERT_EQ(files.size(), kBundleFiles.size());
    test_support::SecretScan scan;
    scan.addSecrets({jwt, oldHexToken, oldBearer, jsonArraySecret, jsonObjectSecret, releasePassword, dnsPassword,
                     appUrlPassword, encodedUrlPassword, oldLogUrlPassword, shortSecret});
    scan.addSecrets(tomlSecrets);
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        scan.addText(file.key(), QString::fromUtf8(file.value()));
    EXPECT_EQ(scan.leaks(), QStringList());

    // The operator is told which secret could not be searched for, and where it stands.
    EXPECT_EQ(questions.tooShortToSearch, (QStringList{QStringLiteral("uninstallConfirmPassword (settings.txt)"),
                                                       QStringLiteral("pwd (operations.log)")}));

    // A URL keeps all but its password.
    const auto text = [&files](const char *name) { return QString::fromUtf8(files.value(QLatin1String(name))); };
    EXPECT_TRUE(text("settings.txt").contains(
        QStringLiteral("releaseRepositoryBaseUrl = https://op:<hidden>@releases.example.com/base\n")))
        << text("settings.txt").toStdString();
    EXPECT_TRUE(text("operations.log").contains(
        QStringLiteral("--field server_name --value \"mqtts://panel:<hidden>@old.example\"")));
    EXPECT_TRUE(text("public.toml").contains(QStringLiteral("https://app:<hidden>@app.example.com")))
        << text("public.toml").toStdString();
    EXPECT_TRUE(text("public.toml").contains(QStringLiteral("port = 12345")));
    const Json records = Json::parse(files.value(QStringLiteral("records.json")).toStdString());
    EXPECT_EQ(records["dns_port_config"]["dnsUrl"], "mqtts://panel:<hidden>@mqtt.example.com:8883");
    EXPECT_EQ(records["dns_port_config"]["uplink"], 8883);
    EXPECT_EQ(records["password"], "<hidden>");
    EXPECT_EQ(records["accessToken"], "<hidden>");
}

// public.toml that is not TOML is carried with every line naming a secret
// hidden, under a note that says it could not be read.
TEST_F(SupportBundleTest, APublicTomlThatIsNotTomlIsCarriedLineByLineWithItsSecretsHidden)
{
    const QString password = QStringLiteral("Broken-Pw-3381");
    const QString inlineSecret = QStringLiteral("Broken-Inline-2290");
    stack.writePublicToml(QStringLiteral("[postgres]\ndbport = 5550\npassword = \"%1\ndb = { auth = \"%2\" }\n")
                              .arg(password, inlineSecret));
    const std::optional<SupportBundleOutcome> outcome = runTask(flow.run());
    ASSERT_TRUE(outcome && outcome->saved);
    const QString toml = QString::fromUtf8(bundleFiles().value(QStringLiteral("public.toml")));
    EXPECT_TRUE(toml.startsWith(QStringLiteral("# public.toml could not be read as TOML (line "))) << toml.toStdString();
    EXPECT_TRUE(toml.contains(QStringLiteral("\ndbport = 5550\n")));
    test_support::SecretScan scan;
    scan.addSecrets({password, inlineSecret});
    const QMap<QString, QByteArray> files = bundleFiles();
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        scan.addText(file.key(), QString::fromUtf8(file.value()));
    EXPECT_EQ(scan.leaks(), QStringList());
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
