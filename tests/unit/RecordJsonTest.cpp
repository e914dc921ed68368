#include "common/records/AppPortConfigModel.h"
#include "common/records/DnsPortConfigModel.h"
#include "common/records/JsonFormatError.h"
#include "common/records/TamsoCliModel.h"
#include "common/records/TamsoCoreModel.h"
#include "common/records/UserModel.h"
#include "common/models/KepwareDevice.h"
#include "common/models/LoginRequestModel.h"
#include "common/models/LoginResponseModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using Json = nlohmann::ordered_json;

// Reads `input` as the named record and writes it back as compact JSON.
std::string readAndWrite(const std::string &record, const std::string &input)
{
    static const std::map<std::string, std::function<Json(const Json &)>> records{
        {"UserModel", [](const Json &json) { return UserModel::fromJson(json).toJson(); }},
        {"TamsoCliModel", [](const Json &json) { return TamsoCliModel::fromJson(json).toJson(); }},
        {"TamsoCoreModel", [](const Json &json) { return TamsoCoreModel::fromJson(json).toJson(); }},
        {"AppPortConfigModel", [](const Json &json) { return AppPortConfigModel::fromJson(json).toJson(); }},
        {"DnsPortConfigModel", [](const Json &json) { return DnsPortConfigModel::fromJson(json).toJson(); }},
        {"KepwareDevice", [](const Json &json) { return KepwareDevice::fromJson(json).toJson(); }},
    };
    return records.at(record)(Json::parse(input)).dump();
}

const std::string kEmptyUser = R"({"userId":"","full_name":"","birthday":0,"role":"","avatar":"","organization":"",)"
                               R"("accessToken":"","device_infor":""})";
const std::string kEmptyCli =
    R"({"version":"","user_id":"","is_init":false,"auto_enable":false,"installation_dir":"","basedCmd":""})";
const std::string kEmptyCore =
    R"({"version":"","user_id":"","is_init":false,"auto_enable":false,"installation_dir":"","basedCmd":"",)"
    R"("dbUsername":"","dbPassword":"","dbName":"","dbHost":"","dbStorage":"","dbPort":0,"mqttPort":0,)"
    R"("maskMqttPort":0,"mqttHost":"","otaUrl":"","otaAccessToken":"","appUrl":""})";
const std::string kFullCore =
    R"({"version":"1.1.1","user_id":"u1","is_init":true,"auto_enable":true,"installation_dir":"D:\\stack",)"
    R"("basedCmd":"D:\\stack\\tamso-bus-cli","dbUsername":"tamsotech","dbPassword":"pw","dbName":"tamsotech",)"
    R"("dbHost":"127.0.0.1","dbStorage":"","dbPort":5550,"mqttPort":2220,"maskMqttPort":2121,"mqttHost":"h",)"
    R"("otaUrl":"h","otaAccessToken":"tok","appUrl":"h"})";

struct ReadCase
{
    const char *name;
    std::string record;
    std::string input;
    std::string written; // empty: the read must fail
    const char *failingKey = nullptr;
};

// Keeps test names stable between runs (the default printer shows the bytes).
void PrintTo(const ReadCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class RecordReadTest : public ::testing::TestWithParam<ReadCase>
{};

TEST_P(RecordReadTest, ReadsAndWritesTheExactKeys)
{
    const ReadCase &testCase = GetParam();
    if (!testCase.written.empty()) {
        EXPECT_EQ(readAndWrite(testCase.record, testCase.input), testCase.written);
        return;
    }
    try {
        readAndWrite(testCase.record, testCase.input);
        FAIL() << "the read should have failed";
    } catch (const JsonFormatError &error) {
        if (testCase.failingKey) {
            EXPECT_EQ(error.key(), QString::fromUtf8(testCase.failingKey));
            EXPECT_TRUE(error.text().contains(QStringLiteral("\"%1\"").arg(testCase.failingKey)))
                << error.text().toStdString();
        }
        // Values never reach the text: they may be passwords or tokens.
        EXPECT_FALSE(error.text().contains(QStringLiteral("s3cret"))) << error.text().toStdString();
    }
}

const ReadCase kReadCases[] = {
    // Defaults for missing keys and explicit nulls.
    {"UserEmpty", "UserModel", "{}", kEmptyUser},
    {"UserNulls", "UserModel", R"({"userId":null,"birthday":null,"device_infor":null})", kEmptyUser},
    {"CliEmpty", "TamsoCliModel", "{}", kEmptyCli},
    {"CliNulls", "TamsoCliModel", R"({"is_init":null,"auto_enable":null,"basedCmd":null})", kEmptyCli},
    {"CoreEmpty", "TamsoCoreModel", "{}", kEmptyCore},
    {"PortEmpty", "AppPortConfigModel", "{}",
     R"({"dns":null,"uplinkPort":null,"downlinkPort":null,"postgresPort":null})"},
    {"DnsEmpty", "DnsPortConfigModel", R"({"dns":null})", R"({"dns":null,"uplink":null,"downlink":null})"},
    {"DeviceEmpty", "KepwareDevice", "{}", R"({"deviceId":"","orderNumber":0,"port":0})"},
    // Full records come back unchanged; unknown keys are dropped; order is the record's own.
    {"CoreFull", "TamsoCoreModel", kFullCore, kFullCore},
    {"CliReordered", "TamsoCliModel",
     R"({"basedCmd":"b","extra":1,"version":"0.5.5","auto_enable":true,"installation_dir":"i","is_init":true,"user_id":"u"})",
     R"({"version":"0.5.5","user_id":"u","is_init":true,"auto_enable":true,"installation_dir":"i","basedCmd":"b"})"},
    {"UserFull", "UserModel",
     R"({"userId":"tamsotech","full_name":"TamsoDozi User","birthday":1700000000000,"role":"admin","avatar":"",)"
     R"("organization":"TamsoDozi","accessToken":"access_token","device_infor":"Windows Desktop App"})",
     R"({"userId":"tamsotech","full_name":"TamsoDozi User","birthday":1700000000000,"role":"admin","avatar":"",)"
     R"("organization":"TamsoDozi","accessToken":"access_token","device_infor":"Windows Desktop App"})"},
    {"DeviceFull", "KepwareDevice", R"({"port":502,"deviceId":"ch.dev","orderNumber":3})",
     R"({"deviceId":"ch.dev","orderNumber":3,"port":502})"},
    {"DnsFull", "DnsPortConfigModel", R"({"dns":"mqtt.example.net","uplink":1883,"downlink":8883})",
     R"({"dns":"mqtt.example.net","uplink":1883,"downlink":8883})"},
    // The address the core service holds has a key of its own, written only when known.
    {"DnsWithAddress", "DnsPortConfigModel",
     R"({"dnsUrl":"http://mqtt.example.net:8443/base","dns":"mqtt.example.net","uplink":1883,"downlink":null})",
     R"({"dns":"mqtt.example.net","uplink":1883,"downlink":null,"dnsUrl":"http://mqtt.example.net:8443/base"})"},
    {"DnsNullAddress", "DnsPortConfigModel", R"({"dns":"h","dnsUrl":null})",
     R"({"dns":"h","uplink":null,"downlink":null})"},
    // Numbers of the core and user records keep their form.
    {"CoreFloatPorts", "TamsoCoreModel", R"({"dbPort":5550.0,"mqttPort":2220.5,"maskMqttPort":-3})",
     R"({"version":"","user_id":"","is_init":false,"auto_enable":false,"installation_dir":"","basedCmd":"",)"
     R"("dbUsername":"","dbPassword":"","dbName":"","dbHost":"","dbStorage":"","dbPort":5550.0,"mqttPort":2220.5,)"
     R"("maskMqttPort":-3,"mqttHost":"","otaUrl":"","otaAccessToken":"","appUrl":""})"},
    {"UserFloatBirthday", "UserModel", R"({"birthday":1.5})",
     R"({"userId":"","full_name":"","birthday":1.5,"role":"","avatar":"","organization":"","accessToken":"",)"
     R"("device_infor":""})"},
    // Ports of the stack configuration cut a fraction off.
    {"PortFractions", "AppPortConfigModel",
     R"({"dns":"d","uplinkPort":1883.0,"downlinkPort":12345.9,"postgresPort":-1.5})",
     R"({"dns":"d","uplinkPort":1883,"downlinkPort":12345,"postgresPort":-1})"},
    {"PortWithoutDownlink", "AppPortConfigModel", R"({"uplinkPort":2220,"postgresPort":5550})",
     R"({"dns":null,"uplinkPort":2220,"downlinkPort":null,"postgresPort":5550})"},
    // Wrong JSON types fail the whole read.
    {"CliTextForTruth", "TamsoCliModel", R"({"is_init":"s3cret"})", "", "is_init"},
    {"CliNumberForTruth", "TamsoCliModel", R"({"auto_enable":1})", "", "auto_enable"},
    {"CoreNumberForText", "TamsoCoreModel", R"({"dbPassword":12})", "", "dbPassword"},
    {"CoreTextForNumber", "TamsoCoreModel", R"({"dbPort":"s3cret"})", "", "dbPort"},
    {"UserListForText", "UserModel", R"({"full_name":["s3cret"]})", "", "full_name"},
    {"UserTextForNumber", "UserModel", R"({"birthday":"0"})", "", "birthday"},
    {"PortTextForNumber", "AppPortConfigModel", R"({"downlinkPort":"12345"})", "", "downlinkPort"},
    {"PortTextForDns", "AppPortConfigModel", R"({"dns":1})", "", "dns"},
    {"PortOutOfRange", "AppPortConfigModel", R"({"uplinkPort":1e12})", "", "uplinkPort"},
    {"DnsFloatUplink", "DnsPortConfigModel", R"({"uplink":1883.0})", "", "uplink"},
    {"DnsTextUplink", "DnsPortConfigModel", R"({"uplink":"s3cret"})", "", "uplink"},
    {"DnsFloatDownlink", "DnsPortConfigModel", R"({"downlink":8883.5})", "", "downlink"},
    {"DnsNumberForAddress", "DnsPortConfigModel", R"({"dnsUrl":8443})", "", "dnsUrl"},
    {"DeviceFloatPort", "KepwareDevice", R"({"port":502.0})", "", "port"},
    {"DeviceTextOrder", "KepwareDevice", R"({"orderNumber":"1"})", "", "orderNumber"},
    // Only objects are records.
    {"CoreFromList", "TamsoCoreModel", R"(["s3cret"])", ""},
    {"UserFromText", "UserModel", R"("s3cret")", ""},
    {"PortFromNull", "AppPortConfigModel", "null", ""},
};

INSTANTIATE_TEST_SUITE_P(Records, RecordReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

TamsoCoreModel sampleCore()
{
    return TamsoCoreModel::fromJson(Json::parse(kFullCore));
}

TEST(RecordTest, CoreRecordSurvivesAWriteAndReadWithNumberForms)
{
    TamsoCoreModel core = sampleCore();
    core.mqttPort = JsonNumber(2220.5);
    const TamsoCoreModel back = TamsoCoreModel::fromJson(Json::parse(core.toJson().dump()));
    EXPECT_EQ(back, core);
    EXPECT_EQ(qHash(back), qHash(core));
    EXPECT_TRUE(back.dbPort.isInteger());
    EXPECT_FALSE(back.mqttPort.isInteger());

    // An integer and a float of the same value are different stored forms.
    TamsoCoreModel asFloat = core;
    asFloat.dbPort = JsonNumber(5550.0);
    EXPECT_NE(asFloat, core);
    EXPECT_EQ(asFloat.dbPort.toInteger(), 5550);
    EXPECT_EQ(JsonNumber(2220.9).toInteger(), 2220);
}

TEST(RecordTest, EveryFieldTakesPartInValueEquality)
{
    const TamsoCoreModel core = sampleCore();
    TamsoCoreModel changed = core;
    changed.otaAccessToken = QStringLiteral("other");
    EXPECT_NE(changed, core);

    UserModel user;
    UserModel otherUser = user;
    otherUser.birthday = JsonNumber(1);
    EXPECT_NE(user, otherUser);
    EXPECT_EQ(user, UserModel::fromJson(Json::object()));

    TamsoCliModel cli;
    TamsoCliModel otherCli = cli;
    otherCli.autoEnable = true;
    EXPECT_NE(cli, otherCli);

    const DnsPortConfigModel dns{QStringLiteral("h"), 1883, std::nullopt};
    EXPECT_EQ(dns, (DnsPortConfigModel{QStringLiteral("h"), 1883, std::nullopt}));
    EXPECT_EQ(qHash(dns), qHash(DnsPortConfigModel{QStringLiteral("h"), 1883, std::nullopt}));
    EXPECT_NE(dns, (DnsPortConfigModel{QStringLiteral("h"), 1883, 0}));
}

TEST(RecordTest, PortConfigEqualityHashAndCopy)
{
    const AppPortConfigModel config{QStringLiteral("d"), 2220, 12345, 5550};
    const AppPortConfigModel same{QStringLiteral("d"), 2220, 12345, 5550};
    const AppPortConfigModel withoutDownlink{QStringLiteral("d"), 2220, std::nullopt, 5550};

    EXPECT_EQ(config, same);
    EXPECT_EQ(qHash(config), qHash(same));
    EXPECT_NE(config, withoutDownlink);
    EXPECT_EQ(qHash(config, 7), qHash(QStringLiteral("d"), 7) ^ qHash(2220, 7) ^ qHash(12345, 7) ^ qHash(5550, 7));

    const AppPortConfigModel copy = withoutDownlink.copyWith({.downlinkPort = 40000});
    EXPECT_EQ(copy, (AppPortConfigModel{QStringLiteral("d"), 2220, 40000, 5550}));
    EXPECT_EQ(withoutDownlink.downlinkPort, std::nullopt); // the original is untouched
    EXPECT_EQ(config.copyWith({}), config);
    EXPECT_EQ(config.copyWith({.dns = QStringLiteral("x"), .postgresPort = 1}),
              (AppPortConfigModel{QStringLiteral("x"), 2220, 12345, 1}));
}

TEST(RecordTest, TextFormsShowFieldsButNoSecrets)
{
    const TamsoCoreModel core = sampleCore();
    EXPECT_EQ(core.toString(), QStringLiteral("1.1.1, u1, true, true, D:\\stack, D:\\stack\\tamso-bus-cli, tamsotech, "
                                              "tamsotech, 127.0.0.1, , 5550, 2220, 2121, h, h, h, "));

    TamsoCliModel cli{QStringLiteral("0.5.5"), QString(), false, true, QStringLiteral("C:\\c"), QString()};
    EXPECT_EQ(cli.toString(), QStringLiteral("0.5.5, , false, true, C:\\c, , "));

    UserModel user;
    user.userId = QStringLiteral("tamsotech");
    user.birthday = JsonNumber(2.5);
    user.accessToken = QStringLiteral("s3cret-token");
    user.deviceInfor = QStringLiteral("Windows Desktop App");
    EXPECT_EQ(user.toString(), QStringLiteral("tamsotech, , 2.5, , , , Windows Desktop App, "));

    EXPECT_EQ((AppPortConfigModel{QStringLiteral("d"), 2220, std::nullopt, 5550}).toString(),
              QStringLiteral("AppPortConfigModel(dns: d, uplinkPort: 2220, downlinkPort: null, postgresPort: 5550)"));
    EXPECT_EQ((DnsPortConfigModel{QStringLiteral("h"), 1883, std::nullopt}).toString(),
              QStringLiteral("dns: h, uplink: 1883, downlink: null"));
    EXPECT_EQ((KepwareDevice{QStringLiteral("ch.dev"), 2, 502}).toString(),
              QStringLiteral("KepwareDevice(deviceId: ch.dev, orderNumber: 2, port: 502)"));
    // Placeholders inside a value are text, not filled in again.
    EXPECT_EQ((KepwareDevice{QStringLiteral("Ch%1.Dev%2"), 502, 503}).toString(),
              QStringLiteral("KepwareDevice(deviceId: Ch%1.Dev%2, orderNumber: 502, port: 503)"));

    const LoginRequestModel request{QStringLiteral("0900000000"), QStringLiteral("s3cret-pass")};
    EXPECT_TRUE(request.toString().contains(QStringLiteral("0900000000")));
    const LoginResponseModel response{QStringLiteral("s3cret-access"), QStringLiteral("s3cret-refresh")};
    for (const QString &text : {core.toString(), user.toString(), request.toString(), response.toString()})
        EXPECT_FALSE(text.contains(QStringLiteral("s3cret")) || text.contains(QStringLiteral("pw")) ||
                     text.contains(QStringLiteral("tok")))
            << text.toStdString();
}

TEST(RecordTest, SignInRecordsWriteTheirKeys)
{
    EXPECT_EQ((LoginRequestModel{QStringLiteral("09"), QStringLiteral("p")}).toJson().dump(),
              R"({"phoneNumber":"09","password":"p"})");
    EXPECT_EQ((LoginResponseModel{QStringLiteral("a"), QStringLiteral("r")}).toJson().dump(),
              R"({"accessToken":"a","refreshToken":"r"})");
    EXPECT_EQ((LoginResponseModel{QStringLiteral("a"), std::nullopt}).toJson().dump(),
              R"({"accessToken":"a","refreshToken":null})");
    EXPECT_EQ((LoginResponseModel{QStringLiteral("a"), std::nullopt}),
              (LoginResponseModel{QStringLiteral("a"), std::nullopt}));
    EXPECT_NE((LoginResponseModel{QStringLiteral("a"), std::nullopt}),
              (LoginResponseModel{QStringLiteral("a"), QString()}));
}

} // namespace
