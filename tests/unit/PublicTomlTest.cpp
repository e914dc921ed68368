#include "common/AppLog.h"
#include "home/data/bus_cli/BusCliRepo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QString validToml = QStringLiteral(R"([postgres]
dbport = 5432

[mosquitto]
port = 1883

[tamso_core]
port = 8080
mqtt_port = 1884
mqtt_mask_port = 18830
app_url = "https://tamso.example.com:8443/app"
)");

// The valid document with one line replaced (or removed, with an empty `to`).
QString changed(const QString &from, const QString &to)
{
    QString text = validToml;
    EXPECT_TRUE(text.contains(from)) << from.toStdString();
    return text.replace(from, to);
}

class PublicTomlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_basedCmd = m_dir.filePath(QStringLiteral("tamso-bus-cli"));
        ASSERT_TRUE(QDir().mkpath(m_basedCmd + QStringLiteral("/conf")));
    }

    void writeToml(const QString &content)
    {
        QFile file(m_basedCmd + QStringLiteral("/conf/public.toml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content.toUtf8());
    }

    // The fields of the failure, or nothing when the file was accepted.
    std::optional<QStringList> failingFields()
    {
        try {
            m_repo.readPublicTomlServiceConfig(m_basedCmd);
        } catch (const PublicTomlIllDefinedException &error) {
            return error.fields();
        }
        return std::nullopt;
    }

    QTemporaryDir m_dir;
    QString m_basedCmd;
    AppLog m_log;
    AppBindings m_bindings{.appLog = &m_log};
    BusCliRepo m_repo{m_bindings, PathStyle::Posix};
};

TEST_F(PublicTomlTest, ValidFileYieldsAllSixFields)
{
    writeToml(validToml);
    const PublicTomlServiceConfig config = m_repo.readPublicTomlServiceConfig(m_basedCmd);
    EXPECT_EQ(config, (PublicTomlServiceConfig{5432, 1883, 8080, 1884, 18830, QStringLiteral("tamso.example.com")}));
    EXPECT_TRUE(m_log.logs().isEmpty());

    const QMap<QString, int> ports = m_repo.readPortsFromPublicToml(m_basedCmd);
    const QMap<QString, int> expected{
        {QStringLiteral("postgresPort"), 5432},
        {QStringLiteral("uplinkPort"), 1883},
        {QStringLiteral("downlinkPort"), 8080},
    };
    EXPECT_EQ(ports, expected);
}

TEST_F(PublicTomlTest, AcceptedVariants)
{
    const struct
    {
        QString toml;
        int postgresPort;
        QString dnsHost;
    } cases[] = {
        {changed("dbport = 5432", "dbport = 5432.9"), 5432, QStringLiteral("tamso.example.com")},
        {changed("dbport = 5432", "dbport = 65535.99"), 65535, QStringLiteral("tamso.example.com")},
        {changed("dbport = 5432", "dbport = 1"), 1, QStringLiteral("tamso.example.com")},
        {changed(R"("https://tamso.example.com:8443/app")", R"("  tamso.example.com  ")"), 5432,
         QStringLiteral("tamso.example.com")},
        {changed(R"("https://tamso.example.com:8443/app")", R"("mqtt://10.1.2.3:1883")"), 5432,
         QStringLiteral("10.1.2.3")},
    };
    for (const auto &testCase : cases) {
        writeToml(testCase.toml);
        const PublicTomlServiceConfig config = m_repo.readPublicTomlServiceConfig(m_basedCmd);
        EXPECT_EQ(config.postgresPort, testCase.postgresPort) << testCase.toml.toStdString();
        EXPECT_EQ(config.dnsHost, testCase.dnsHost) << testCase.toml.toStdString();
    }
}

TEST_F(PublicTomlTest, BrokenFilesNameTheFieldsInCheckOrder)
{
    const QString appUrlLine = QStringLiteral(R"(app_url = "https://tamso.example.com:8443/app")");
    const struct
    {
        const char *name;
        QString toml;
        QStringList fields;
    } cases[] = {
        {"no tamso_core table",
         QString(validToml).left(validToml.indexOf(QStringLiteral("[tamso_core]"))),
         {"tamso_core", "tamso_core.port", "tamso_core.mqtt_port", "tamso_core.mqtt_mask_port", "tamso_core.app_url"}},
        {"no mosquitto table", changed("[mosquitto]\nport = 1883\n", ""), {"mosquitto", "mosquitto.port"}},
        {"empty file",
         QString(),
         {"postgres", "mosquitto", "tamso_core", "postgres.dbport", "mosquitto.port", "tamso_core.port",
          "tamso_core.mqtt_port", "tamso_core.mqtt_mask_port", "tamso_core.app_url"}},
        {"postgres is not a table",
         changed("[postgres]\ndbport = 5432\n", "postgres = 5432\n"),
         {"postgres", "postgres.dbport"}},
        {"dbport 0", changed("dbport = 5432", "dbport = 0"), {"postgres.dbport"}},
        {"dbport 70000", changed("dbport = 5432", "dbport = 70000"), {"postgres.dbport"}},
        {"dbport negative", changed("dbport = 5432", "dbport = -5432"), {"postgres.dbport"}},
        {"dbport 0.9", changed("dbport = 5432", "dbport = 0.9"), {"postgres.dbport"}},
        {"dbport quoted", changed("dbport = 5432", R"(dbport = "5432")"), {"postgres.dbport"}},
        {"dbport boolean", changed("dbport = 5432", "dbport = true"), {"postgres.dbport"}},
        {"dbport nan", changed("dbport = 5432", "dbport = nan"), {"postgres.dbport"}},
        {"dbport inf", changed("dbport = 5432", "dbport = -inf"), {"postgres.dbport"}},
        {"dbport huge float", changed("dbport = 5432", "dbport = 1e300"), {"postgres.dbport"}},
        {"dbport huge integer", changed("dbport = 5432", "dbport = 9223372036854775807"), {"postgres.dbport"}},
        {"mosquitto port missing", changed("port = 1883\n", ""), {"mosquitto.port"}},
        {"two core ports wrong",
         changed("mqtt_port = 1884\nmqtt_mask_port = 18830", "mqtt_port = 0\nmqtt_mask_port = 65536"),
         {"tamso_core.mqtt_port", "tamso_core.mqtt_mask_port"}},
        {"app_url missing", changed(appUrlLine, ""), {"tamso_core.app_url"}},
        {"app_url blank", changed(appUrlLine, R"(app_url = "   ")"), {"tamso_core.app_url"}},
        {"app_url scheme only", changed(appUrlLine, R"(app_url = "https://")"), {"tamso_core.app_url"}},
        {"app_url with a space",
         changed(appUrlLine, R"(app_url = "https://tamso example.com")"),
         {"tamso_core.app_url"}},
        {"wrong port and app_url",
         changed("port = 8080\nmqtt_port = 1884\nmqtt_mask_port = 18830\n" + appUrlLine,
                 "port = 8080\nmqtt_port = 1884\nmqtt_mask_port = 0\napp_url = \"https://\""),
         {"tamso_core.mqtt_mask_port", "tamso_core.app_url"}},
    };
    for (const auto &testCase : cases) {
        writeToml(testCase.toml);
        EXPECT_EQ(failingFields(), std::optional<QStringList>(testCase.fields)) << testCase.name;
    }
}

TEST_F(PublicTomlTest, IllDefinedFileIsLoggedAndExplained)
{
    writeToml(changed("[mosquitto]\nport = 1883\n", ""));
    try {
        m_repo.readPortsFromPublicToml(m_basedCmd);
        FAIL() << "accepted";
    } catch (const PublicTomlIllDefinedException &error) {
        const QString expected = QStringLiteral("Configuration file public.toml is ill-defined.\n"
                                                "Missing or wrongly-defined fields: mosquitto, mosquitto.port");
        EXPECT_EQ(error.userMessage(), expected);
        EXPECT_EQ(error.text(), expected);
    }
    EXPECT_EQ(m_log.logs(),
              QStringList{"public.toml is ill-defined. Missing/wrong fields: mosquitto, mosquitto.port\n"});
}

TEST_F(PublicTomlTest, UnreadableOrInvalidFileHasOneField)
{
    const QString path = m_basedCmd + QStringLiteral("/conf/public.toml");
    const struct
    {
        const char *name;
        std::optional<QString> content;
    } cases[] = {
        {"missing file", std::nullopt},
        {"invalid TOML", QStringLiteral("[postgres\ndbport = 5432\n")},
        {"duplicate key", QStringLiteral("[postgres]\ndbport = 1\ndbport = 2\n")},
    };
    for (const auto &testCase : cases) {
        QFile::remove(path);
        if (testCase.content)
            writeToml(*testCase.content);
        const qsizetype before = m_log.logs().size();
        EXPECT_EQ(failingFields(), std::optional<QStringList>(QStringList{"public.toml (unreadable or invalid TOML)"}))
            << testCase.name;
        ASSERT_EQ(m_log.logs().size(), before + 1) << testCase.name;
        const QString line = m_log.logs().last();
        EXPECT_TRUE(line.startsWith("public.toml is ill-defined: cannot read " + path + " (")) << line.toStdString();
        EXPECT_TRUE(line.endsWith(")\n")) << line.toStdString();
        EXPECT_GT(line.size(), QStringLiteral("public.toml is ill-defined: cannot read  ()\n").size() + path.size())
            << "the failure text is missing";
    }
}

TEST(PublicTomlIllDefinedExceptionTest, EmptyFieldListReadsUnknown)
{
    const PublicTomlIllDefinedException error{{}};
    EXPECT_EQ(error.userMessage(), QStringLiteral("Configuration file public.toml is ill-defined.\n"
                                                  "Missing or wrongly-defined fields: unknown"));
    EXPECT_EQ(exceptionText(error), error.userMessage());
}

TEST(PublicTomlPathTest, PathTextInBothStyles)
{
    AppLog log;
    const AppBindings bindings{.appLog = &log};
    const BusCliRepo windows(bindings, PathStyle::Windows);
    EXPECT_EQ(windows.publicTomlPath(QStringLiteral("D:\\stack\\tamso-bus-cli")),
              QStringLiteral("D://stack//tamso-bus-cli//conf//public.toml"));
    // After a zip upgrade the folder holds a forward slash; it is kept.
    EXPECT_EQ(windows.publicTomlPath(QStringLiteral("D:\\stack/tamso-bus-cli")),
              QStringLiteral("D://stack/tamso-bus-cli//conf//public.toml"));

    const BusCliRepo posix(bindings, PathStyle::Posix);
    EXPECT_EQ(posix.publicTomlPath(QStringLiteral("/opt/stack/tamso-bus-cli")),
              QStringLiteral("/opt/stack/tamso-bus-cli/conf/public.toml"));
}

TEST(DnsHostFromAppUrlTest, HostOrNothing)
{
    const struct
    {
        QString appUrl;
        std::optional<QString> host;
    } cases[] = {
        {"tamso.example.com", QStringLiteral("tamso.example.com")},
        {"  https://tamso.example.com:8443/app?x=1  ", QStringLiteral("tamso.example.com")},
        {"tamso.example.com:8443/app", QStringLiteral("tamso.example.com")},
        {"http://192.168.1.20", QStringLiteral("192.168.1.20")},
        {"http://[::1]:8080/", QStringLiteral("::1")},
        {"https://", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"https://tamso example.com", std::nullopt},
        // Whatever follows the host does not matter, however odd.
        {"https://tamso.example.com/a path/{x}|y?q=a b&p=%zz#frag ment", QStringLiteral("tamso.example.com")},
        {"tamso.example.com?next=%", QStringLiteral("tamso.example.com")},
        {"HTTPS://User@Tamso.Example.com:8443#top", QStringLiteral("tamso.example.com")},
        {"https://tam|so.example.com/", std::nullopt},
        {"file:///etc/hosts", std::nullopt},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(BusCliRepo::dnsHostFromAppUrl(testCase.appUrl), testCase.host) << testCase.appUrl.toStdString();
}

} // namespace
