/*
 * Tests project generation from a template and a device list: channel and device order, which ids
 * are written or left out and why, template copying, zone tags, set-time handling and unique ids.
 * It also covers the export check, the left-out notice and log lines, port sync on a parsed
 * project, the shipped template, and a generate-then-sync round trip. Generation tests use
 * testTemplate and sync tests use projectFile. devices() builds input lists, and generatedTree()
 * and outline() turn results back into JSON or compact text for comparison.
 */
#include "home/data/kepware/KepwareProjectGeneration.h"
#include "home/data/kepware/KepwareExportCheck.h"
#include "home/data/kepware/KepwareFormatError.h"
#include "home/data/kepware/KepwarePortSync.h"
#include "home/data/kepware/KepwareProjectEncoding.h"
#include "home/data/kepware/KepwareProjectParsing.h"
#include "home/data/kepware/KepwareTemplateAsset.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

using Json = nlohmann::ordered_json;

constexpr const char *name = "common.ALLTYPES_NAME";
constexpr const char *port = "servermain.DEVICE_ETHERNET_COMMUNICATIONS_PORT";
constexpr const char *ip = "servermain.DEVICE_ETHERNET_COMMUNICATIONS_IP";
constexpr const char *channelId = "servermain.CHANNEL_UNIQUE_ID";
constexpr const char *deviceId = "servermain.DEVICE_UNIQUE_ID";

// A template with channels of every role: another driver, a set-time channel,
// the Mitsubishi template channel, and later channels of both roles that
// generation ignores.
const char *const testTemplate = R"({
    "project": {
        "common.ALLTYPES_DESCRIPTION": "plant",
        "channels": [
            {"common.ALLTYPES_NAME": "Modbus", "servermain.MULTIPLE_TYPES_DEVICE_DRIVER": "Modbus TCP/IP Ethernet",
             "devices": []},
            {"common.ALLTYPES_NAME": "SETTIME", "servermain.MULTIPLE_TYPES_DEVICE_DRIVER": "Mitsubishi Ethernet",
             "servermain.CHANNEL_UNIQUE_ID": 111111111,
             "devices": [{"common.ALLTYPES_NAME": "CLOCK", "servermain.DEVICE_UNIQUE_ID": 222222222,
                          "servermain.DEVICE_ETHERNET_COMMUNICATIONS_PORT": 1}]},
            {"common.ALLTYPES_NAME": "Catalogue", "servermain.MULTIPLE_TYPES_DEVICE_DRIVER": "Mitsubishi Ethernet",
             "servermain.CHANNEL_UNIQUE_ID": 1, "servermain.CHANNEL_WRITE_OPTIMIZATIONS_METHOD": 2,
             "devices": [
                {"common.ALLTYPES_NAME": "01", "servermain.DEVICE_UNIQUE_ID": 1, "driver.EXTRA": "kept",
                 "servermain.DEVICE_ETHERNET_COMMUNICATIONS_IP": "10.0.0.9",
                 "servermain.DEVICE_ETHERNET_COMMUNICATIONS_PORT": 1,
                 "tags": [{"common.ALLTYPES_NAME": "1_56_ZONE_01", "servermain.TAG_ADDRESS": "D9999"},
                          {"common.ALLTYPES_NAME": "SPEED", "servermain.TAG_ADDRESS": "D0001"}]},
                {"common.ALLTYPES_NAME": "02", "servermain.DEVICE_ETHERNET_COMMUNICATIONS_PORT": 2},
                {"common.ALLTYPES_NAME": "10", "tags": "not a list"},
                {"common.ALLTYPES_NAME": "01", "driver.EXTRA": "second of the name"}
             ]},
            {"common.ALLTYPES_NAME": "Later", "servermain.MULTIPLE_TYPES_DEVICE_DRIVER": "Mitsubishi Ethernet",
             "devices": [{"common.ALLTYPES_NAME": "03"}]},
            {"common.ALLTYPES_NAME": "Clock2", "servermain.MULTIPLE_TYPES_DEVICE_DRIVER": "U-CON Plus", "devices": []}
        ]
    }
})";

// The middle field of each device is always 0 here; only the id and port come from the pairs.
QList<KepwareDevice> devices(std::initializer_list<std::pair<const char *, int>> idsAndPorts)
{
    QList<KepwareDevice> list;
    for (const auto &[id, devicePort] : idsAndPorts)
        list.append(KepwareDevice{QString::fromUtf8(id), 0, devicePort});
    return list;
}

// Parses the generated text back into a tree, so tests can inspect what was really written.
Json generatedTree(const KepwareExportResult &result)
{
    return parseKepwareProjectJson(QString::fromUtf8(result.json));
}

// "channel: device=port device=port" per generated channel.
QStringList outline(const Json &tree)
{
    QStringList lines;
    for (const Json &channel : tree["project"]["channels"]) {
        // get<std::string> throws if a channel or device name is not a string, so every generated
        // name must be text.
        QString line = QString::fromStdString(channel[name].get<std::string>()) + u':';
        for (const Json &device : channel["devices"])
            line += QStringLiteral(" %1=%2").arg(QString::fromStdString(device[name].get<std::string>()),
                                                 QString::fromStdString(device[port].dump()));
        lines.append(line);
    }
    return lines;
}

// Gives the KepwareFormatError text, or an empty string when generation succeeds; other exceptions
// pass through to the test.
QString generationErrorOf(const QString &templateText)
{
    try {
        generateKepwareProject(templateText, devices({{"L.01", 1}}));
    } catch (const KepwareFormatError &error) {
        return error.text();
    }
    return {};
}

// Order goes by character code: "LINE1" < "LINE2" < "line0", because upper case comes first, and
// devices 01 < 02 < 10. SETTIME stays first and gets port 30003 in place of the template's 1. The
// counts leave it out: 3 channels and 5 devices.
TEST(KepwareProjectGenerationTest, ChannelsAndDevicesComeInCharacterCodeOrder)
{
    const KepwareExportResult result = generateKepwareProject(
        QString::fromUtf8(testTemplate),
        devices({{"LINE2.01", 5001}, {"LINE1.02", 5002}, {"LINE1.01", 5003}, {"LINE1.10", 5004}, {"line0.01", 5005}}));
    EXPECT_EQ(outline(generatedTree(result)),
              (QStringList{QStringLiteral("SETTIME: CLOCK=30003"), QStringLiteral("LINE1: 01=5003 02=5002 10=5004"),
                           QStringLiteral("LINE2: 01=5001"), QStringLiteral("line0: 01=5005")}));
    EXPECT_EQ(result.channelCount, 3);
    EXPECT_EQ(result.deviceCount, 5);
    EXPECT_TRUE(result.includesSetTime);
    // The text is in the project file form throughout.
    EXPECT_EQ(encodeKepwareProjectJson(generatedTree(result)), result.json);
}

TEST(KepwareProjectGenerationTest, OnlyIdsTheImportAcceptsAndTheTemplatePlacesAreWritten)
{
    // LINE4.01 comes twice, with ports 6 and 7. The outline shows 01=7 and leftOut has no entry
    // for it, so the later entry wins without a notice.
    const KepwareExportResult result =
        generateKepwareProject(QString::fromUtf8(testTemplate), devices({{"NODOT", 1},
                                                                         {"ENDS.", 2},
                                                                         {".01", 3},
                                                                         {"A.B.02", 4},
                                                                         {"LINE3.99", 5},
                                                                         {"LINE4.01", 6},
                                                                         {"LINE4.01", 7},
                                                                         {"LINE4.03", 8},
                                                                         {"ABCDEFGHIJK.01", 9},
                                                                         {"LINE5.03", 10},
                                                                         {"LINE6.00", 11}}));
    // An id the spreadsheet import refuses is not written either; a group
    // none of whose devices is written makes no channel.
    EXPECT_EQ(outline(generatedTree(result)),
              (QStringList{QStringLiteral("SETTIME: CLOCK=30003"), QStringLiteral("LINE4: 01=7")}));
    // Only LINE4 is counted; LINE3 and LINE5 make no channel because none of their devices are
    // written.
    EXPECT_EQ(result.channelCount, 1);
    EXPECT_EQ(result.deviceCount, 1);
    // Each device the project does not hold is named, in list order.
    const QString notInForm = QStringLiteral("id not in the form GROUP.NN");
    EXPECT_EQ(result.leftOut, (QList<KepwareDeviceLeftOut>{{"NODOT", notInForm},
                                                           {"ENDS.", notInForm},
                                                           {".01", notInForm},
                                                           {"A.B.02", notInForm},
                                                           {"LINE3.99", "position 99 is outside 01 to 20"},
                                                           {"LINE4.03", "the template has no device 03"},
                                                           {"ABCDEFGHIJK.01", notInForm},
                                                           {"LINE5.03", "the template has no device 03"},
                                                           {"LINE6.00", "position 00 is outside 01 to 20"}}));
}

// A 9-letter group is refused while an 8-letter one is accepted, and a one-digit position is
// refused. That leaves T000.07 and ABCDEFGH.20 as the 2 written devices.
TEST(KepwareProjectGenerationTest, TheShippedTemplateLeavesOutWhatTheImportRefuses)
{
    const QList<KepwareDevice> list = devices({{"T000.07", 1},
                                               {"T000.7", 2},
                                               {"A.B.01", 3},
                                               {"T000.21", 4},
                                               {"ABCDEFGHI.01", 5},
                                               {"T000.00", 6},
                                               {"T001", 7},
                                               {"ABCDEFGH.20", 8}});
    const KepwareExportResult result = generateKepwareProject(readKepwareTemplateText(), list);
    EXPECT_EQ(result.deviceCount, 2);
    const QList<KepwareDeviceLeftOut> leftOut{
        {"T000.7", "id not in the form GROUP.NN"},      {"A.B.01", "id not in the form GROUP.NN"},
        {"T000.21", "position 21 is outside 01 to 20"}, {"ABCDEFGHI.01", "id not in the form GROUP.NN"},
        {"T000.00", "position 00 is outside 01 to 20"}, {"T001", "id not in the form GROUP.NN"}};
    EXPECT_EQ(result.leftOut, leftOut);

    // The dialogs' check agrees with the export, device by device.
    const KepwareExportCheck check = KepwareExportCheck::forTemplate(readKepwareTemplateText());
    QList<KepwareDeviceLeftOut> checked;
    for (const KepwareDevice &device : list) {
        if (const std::optional<QString> problem = check.problemWith(device.deviceId))
            checked.append({device.deviceId, *problem});
    }
    EXPECT_EQ(checked, leftOut);
}

TEST(KepwareProjectGenerationTest, TheNoticeNamesAFewAndTheLogLinesNameEveryDeviceLeftOut)
{
    // A default result has nothing left out, so both the notice and the log lines are empty.
    KepwareExportResult result;
    EXPECT_EQ(result.leftOutText(), QString());
    EXPECT_TRUE(result.leftOutLines().isEmpty());
    result.leftOut = {{"T000.7", "id not in the form GROUP.NN"}};
    EXPECT_EQ(result.leftOutText(), QStringLiteral("1 device not exported: T000.7 — id not in the form GROUP.NN"));

    // Adds G.21 to G.49, 29 entries, making 30. The notice names the first three and sums up the
    // other 27, while the log gives one line per device.
    for (int i = 1; i <= 29; ++i)
        result.leftOut.append(
            {QStringLiteral("G.%1").arg(i + 20), QStringLiteral("position %1 is outside 01 to 20").arg(i + 20)});
    EXPECT_EQ(result.leftOutText(), QStringLiteral("30 devices not exported: T000.7 — id not in the form GROUP.NN; "
                                                   "G.21 — position 21 is outside 01 to 20; "
                                                   "G.22 — position 22 is outside 01 to 20; and 27 more "
                                                   "(all of them in the operation log)"));
    const QStringList lines = result.leftOutLines();
    ASSERT_EQ(lines.size(), 30);
    EXPECT_EQ(lines.first(), QStringLiteral("Not exported: T000.7 — id not in the form GROUP.NN"));
    EXPECT_EQ(lines.last(), QStringLiteral("Not exported: G.49 — position 49 is outside 01 to 20"));
}

TEST(KepwareProjectGenerationTest, GeneratedDevicesAreTemplateCopiesWithTheirOwnSettings)
{
    // L.01 and L.02 become channel 1, after SETTIME.
    const Json tree =
        generatedTree(generateKepwareProject(QString::fromUtf8(testTemplate), devices({{"L.01", 502}, {"L.02", 503}})));
    const Json &channel = tree["project"]["channels"][1];
    // The template channel's members stay in place, with the new name.
    EXPECT_EQ(channel.begin().key(), name);
    EXPECT_EQ(channel[name], "L");
    EXPECT_EQ(channel["servermain.CHANNEL_WRITE_OPTIMIZATIONS_METHOD"], 2);

    const Json &plc1 = channel["devices"][0];
    EXPECT_EQ(plc1["driver.EXTRA"], "kept"); // the first template device of the name
    EXPECT_EQ(plc1[ip], "127.0.0.1");
    EXPECT_TRUE(plc1[port].is_number_integer());
    EXPECT_EQ(plc1[port], 502);
    // An existing zone tag is kept as it is; the missing one is added in full.
    const Json expectedTags = Json::parse(R"([
        {"common.ALLTYPES_NAME": "1_56_ZONE_01", "servermain.TAG_ADDRESS": "D9999"},
        {"common.ALLTYPES_NAME": "SPEED", "servermain.TAG_ADDRESS": "D0001"},
        {"common.ALLTYPES_NAME": "1_57_ZONE_02", "common.ALLTYPES_DESCRIPTION": "Zone 02",
         "servermain.TAG_ADDRESS": "D0255", "servermain.TAG_DATA_TYPE": 5, "servermain.TAG_READ_WRITE_ACCESS": 0,
         "servermain.TAG_SCAN_RATE_MILLISECONDS": 1000, "servermain.TAG_SCALING_TYPE": 0}])");
    EXPECT_EQ(plc1["tags"], expectedTags);

    // Template device 02 has no tags, so it gets both zone tags, zone 01 with address D0254.
    const Json &plc2 = channel["devices"][1];
    ASSERT_EQ(plc2["tags"].size(), 2u);
    EXPECT_EQ(plc2["tags"][0][name], "1_56_ZONE_01");
    EXPECT_EQ(plc2["tags"][0]["servermain.TAG_ADDRESS"], "D0254");
    EXPECT_EQ(plc2["tags"][1][name], "1_57_ZONE_02");

    // Everything outside the channel list is the template's.
    EXPECT_EQ(tree["project"]["common.ALLTYPES_DESCRIPTION"], "plant");
}

TEST(KepwareProjectGenerationTest, TagsThatAreNotAListBecomeTheZoneTags)
{
    // Device 10's tags are a string in the template; the generated device gets a list of the two
    // zone tags in its place.
    const Json tree = generatedTree(generateKepwareProject(QString::fromUtf8(testTemplate), devices({{"L.10", 1}})));
    const Json &tags = tree["project"]["channels"][1]["devices"][0]["tags"];
    ASSERT_TRUE(tags.is_array());
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0][name], "1_56_ZONE_01");
}

TEST(KepwareProjectGenerationTest, WithoutSetTimeChannelNothingGetsItsPort)
{
    // Clock2 at index 4 is erased before SETTIME at index 1, because erasing index 1 first would
    // shift Clock2 down to index 3.
    Json templateTree = Json::parse(testTemplate);
    Json &channels = templateTree["project"]["channels"];
    channels.erase(channels.begin() + 4); // Clock2
    channels.erase(channels.begin() + 1); // SETTIME
    const KepwareExportResult result =
        generateKepwareProject(QString::fromStdString(templateTree.dump()), devices({{"L.01", 5001}}));
    EXPECT_FALSE(result.includesSetTime);
    EXPECT_EQ(outline(generatedTree(result)), QStringList{QStringLiteral("L: 01=5001")});
    // With no set-time channel, the number 30003 appears nowhere in the generated text.
    EXPECT_FALSE(result.json.contains("30003"));
}

TEST(KepwareProjectGenerationTest, SetTimeChannelKeepsItsOwnIdentifiers)
{
    // Generated ids are drawn for new channels and devices only; SETTIME's come from the template.
    const Json tree = generatedTree(generateKepwareProject(QString::fromUtf8(testTemplate), devices({{"L.01", 1}})));
    const Json &setTime = tree["project"]["channels"][0];
    EXPECT_EQ(setTime[channelId], 111111111);
    EXPECT_EQ(setTime["devices"][0][deviceId], 222222222);
}

TEST(KepwareProjectGenerationTest, IdentifiersAreNineNonZeroDigitsAndDistinct)
{
    // 30 lines with 3 devices each give 90 devices in 30 channels. Adding SETTIME and CLOCK, 122
    // ids are checked.
    QList<KepwareDevice> many;
    for (int line = 0; line < 30; ++line) {
        for (const char *device : {"01", "02", "10"})
            many.append(KepwareDevice{QStringLiteral("LINE%1.%2").arg(line).arg(QLatin1String(device)), 0, 1});
    }
    const Json tree = generatedTree(generateKepwareProject(QString::fromUtf8(testTemplate), many));
    QSet<qint64> seen;
    int count = 0;
    for (const Json &channel : tree["project"]["channels"]) {
        QList<qint64> ids{channel[channelId].get<qint64>()};
        for (const Json &device : channel["devices"])
            ids.append(device[deviceId].get<qint64>());
        for (const qint64 id : ids) {
            const QString digits = QString::number(id);
            EXPECT_EQ(digits.size(), 9);
            EXPECT_FALSE(digits.contains(u'0')) << id;
            seen.insert(id);
            ++count;
        }
    }
    // Every id went into the set, so equal sizes mean no id appears twice across channels and
    // devices.
    EXPECT_EQ(seen.size(), count);
}

TEST(KepwareProjectGenerationTest, RepeatedDrawsAreDrawnAgain)
{
    // The source repeats 111111111 and the set-time channel's 222222222
    // before it yields anything new.
    const QList<int> sequence{1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    int drawn = 0;
    // For the first 36 draws the source repeats nine 1s then nine 2s. After that it gives 3 +
    // drawn % 7, a digit from 3 to 9, so later draws never yield 0.
    KepwareUniqueIds ids([&] { return drawn < 4 * 9 ? sequence[drawn++ % sequence.size()] : 3 + (drawn++ % 7); });
    const Json tree = generatedTree(
        generateKepwareProject(QString::fromUtf8(testTemplate), devices({{"L.01", 1}, {"L.02", 2}}), ids));
    const Json &channel = tree["project"]["channels"][1];
    // The generated channel must not reuse an id already taken by the set-time channel or by
    // another generated item.
    EXPECT_NE(channel[channelId], 111111111); // the set-time channel's
    EXPECT_NE(channel["devices"][0][deviceId], 222222222);
    EXPECT_NE(channel[channelId], channel["devices"][0][deviceId]);
    EXPECT_NE(channel["devices"][0][deviceId], channel["devices"][1][deviceId]);
}

TEST(KepwareProjectGenerationTest, FormatErrors)
{
    // No "project" key, channels given as an object, and channels missing are each refused with
    // their own text.
    EXPECT_EQ(generationErrorOf(QStringLiteral(R"({"channels": []})")),
              QStringLiteral("Not a Kepware project JSON file"));
    EXPECT_EQ(generationErrorOf(QStringLiteral(R"({"project": {"channels": {}}})")),
              QStringLiteral("Kepware project has no channels"));
    EXPECT_EQ(generationErrorOf(QStringLiteral(R"({"project": {}})")),
              QStringLiteral("Kepware project has no channels"));
    // A channel named SETTIME is the set-time channel whatever its driver;
    // "mitsubishi" in lower case is another driver.
    EXPECT_EQ(generationErrorOf(QStringLiteral(R"({"project": {"channels": [
                  {"common.ALLTYPES_NAME": "SETTIME", "servermain.MULTIPLE_TYPES_DEVICE_DRIVER": "Mitsubishi"},
                  {"common.ALLTYPES_NAME": "A", "servermain.MULTIPLE_TYPES_DEVICE_DRIVER": "mitsubishi"},
                  {"common.ALLTYPES_NAME": "B", "servermain.MULTIPLE_TYPES_DEVICE_DRIVER": "Mitsubishi U-CON"},
                  "not a channel"]}})")),
              QStringLiteral("Template has no Mitsubishi channel"));
    EXPECT_EQ(generationErrorOf(QStringLiteral(R"({"project": {"channels": [
                  {"common.ALLTYPES_NAME": "A", "servermain.MULTIPLE_TYPES_DEVICE_DRIVER": "Mitsubishi",
                   "devices": {}}]}})")),
              QStringLiteral("Template Mitsubishi channel has no device list"));
    // Text that does not parse throws nlohmann's parse_error, not a KepwareFormatError.
    EXPECT_THROW(generateKepwareProject(QStringLiteral("{"), {}), Json::parse_error);
}

TEST(KepwareProjectGenerationTest, TemplateTextWithByteOrderMarkGeneratesTheSame)
{
    // Two separate sources with identical digit runs (1 to 8) give both generations the same ids,
    // so only the byte-order mark can make the texts differ.
    int first = 0;
    int second = 0;
    KepwareUniqueIds firstIds([&] { return 1 + first++ % 8; });
    KepwareUniqueIds secondIds([&] { return 1 + second++ % 8; });
    const QList<KepwareDevice> list = devices({{"L.01", 1}});
    const QString plain = QString::fromUtf8(testTemplate);
    EXPECT_EQ(generateKepwareProject(QChar(0xFEFF) + plain, list, firstIds).json,
              generateKepwareProject(plain, list, secondIds).json);
}

// A project as a file would hold it, for the sync tests.
const char *const projectFile = R"({
    "project": {
        "channels": [
            {"common.ALLTYPES_NAME": "SETTIME", "servermain.MULTIPLE_TYPES_DEVICE_DRIVER": "U-CON",
             "devices": [{"common.ALLTYPES_NAME": "CLOCK", "servermain.DEVICE_ETHERNET_COMMUNICATIONS_PORT": 30003}]},
            {"common.ALLTYPES_NAME": "Modbus", "servermain.MULTIPLE_TYPES_DEVICE_DRIVER": "Modbus",
             "devices": [{"common.ALLTYPES_NAME": "PLC1", "servermain.DEVICE_ETHERNET_COMMUNICATIONS_PORT": 1}]},
            {"common.ALLTYPES_NAME": "LINE1", "servermain.MULTIPLE_TYPES_DEVICE_DRIVER": "Mitsubishi Ethernet",
             "devices": [
                {"common.ALLTYPES_NAME": "PLC1", "servermain.DEVICE_ETHERNET_COMMUNICATIONS_PORT": 1, "after": 0},
                {"common.ALLTYPES_NAME": "PLC2", "servermain.DEVICE_ETHERNET_COMMUNICATIONS_PORT": "502"},
                {"common.ALLTYPES_NAME": "PLC3", "servermain.DEVICE_ETHERNET_COMMUNICATIONS_PORT": 503},
                {"common.ALLTYPES_NAME": "PLC4", "servermain.DEVICE_ETHERNET_COMMUNICATIONS_PORT": "x"},
                {"common.ALLTYPES_NAME": "PLC5"},
                "not a device"
             ]},
            {"servermain.MULTIPLE_TYPES_DEVICE_DRIVER": "Mitsubishi Ethernet",
             "devices": [{"servermain.DEVICE_ETHERNET_COMMUNICATIONS_PORT": 8}]},
            {"common.ALLTYPES_NAME": "LINE2", "servermain.MULTIPLE_TYPES_DEVICE_DRIVER": "Mitsubishi Ethernet",
             "devices": "not a list"}
        ]
    }
})";

TEST(KepwarePortSyncTest, UpdatesChangedPortsOfMitsubishiChannelsOnly)
{
    const QList<KepwareDevice> list = devices({{"SETTIME.CLOCK", 1},
                                               {"Modbus.PLC1", 2},
                                               {"LINE1.PLC1", 9},
                                               {"LINE1.PLC1", 5001},
                                               {"LINE1.PLC2", 502},
                                               {"LINE1.PLC4", 504},
                                               {"LINE1.PLC5", 505},
                                               {".", 7},
                                               {"LINE9.PLC1", 1}});
    // LINE1.PLC1 is listed with 9 and then 5001, and the expected file holds 5001, so the later
    // entry wins.
    const KepwarePortSyncResult result = syncKepwareProjectPorts(Json::parse(projectFile), list);
    // PLC1, PLC4, PLC5 and the nameless device of the nameless channel (key
    // ".") change; PLC2 holds the text "502" and stays as it is; PLC3 is not
    // in the list. The set-time and Modbus channels are not looked at.
    EXPECT_EQ(result.updated, 4);
    EXPECT_EQ(result.unchanged, 1);
    EXPECT_EQ(result.unmatched, 1);

    Json expected = Json::parse(projectFile);
    Json &line1 = expected["project"]["channels"][2]["devices"];
    line1[0][port] = 5001;
    line1[3][port] = 504;
    line1[4][port] = 505;
    expected["project"]["channels"][3]["devices"][0][port] = 7;
    const Json synced = decodeKepwareProjectBytes(result.json);
    EXPECT_EQ(synced, expected);
    // A text port that matches is left as text, not rewritten as a number.
    EXPECT_TRUE(synced["project"]["channels"][2]["devices"][1][port].is_string());
}

TEST(KepwarePortSyncTest, ProjectWithoutChannelsIsAFormatError)
{
    // Any other exception type escapes the catch and fails the test; no exception at all reaches
    // FAIL.
    try {
        syncKepwareProjectPorts(Json::parse(R"({"project": {"channels": null}})"), {});
        FAIL() << "expected a format error";
    } catch (const KepwareFormatError &error) {
        EXPECT_EQ(error.text(), QStringLiteral("Kepware project has no channels"));
    }
}

TEST(KepwareTemplateAssetTest, ShipsAMitsubishiCatalogueForEveryDevicePosition)
{
    // The shipped template must hold exactly SETTIME and one channel whose devices are named 01 to
    // 20 in order, each with tags.
    const Json tree = parseKepwareProjectJson(readKepwareTemplateText());
    const Json &channels = tree["project"]["channels"];
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0][name], "SETTIME");
    QStringList names;
    for (const Json &device : channels[1]["devices"]) {
        names.append(QString::fromStdString(device[name].get<std::string>()));
        EXPECT_FALSE(device["tags"].empty());
    }
    QStringList positions;
    for (int position = 1; position <= 20; ++position)
        positions.append(QStringLiteral("%1").arg(position, 2, 10, QChar(u'0')));
    EXPECT_EQ(names, positions);
}

TEST(KepwareProjectRoundTripTest, GeneratedProjectSyncsBackWithoutChanges)
{
    QList<KepwareDevice> list;
    for (int line = 0; line < 12; ++line) {
        for (int position = 1; position <= 20; position += 1 + line % 3)
            list.append(
                KepwareDevice{QStringLiteral("T%1.%2").arg(line, 3, 10, QChar(u'0')).arg(position, 2, 10, QChar(u'0')),
                              position, 40000 + line * 100 + position});
    }
    const KepwareExportResult generated = generateKepwareProject(readKepwareTemplateText(), list);
    EXPECT_EQ(generated.channelCount, 12);
    EXPECT_EQ(generated.deviceCount, list.size());
    EXPECT_TRUE(generated.includesSetTime);

    // The generated text is turned into file bytes and read back, so the round trip goes through
    // the same decoding a saved file would.
    const QByteArray file = kepwareJsonToBytes(generated.json);
    const KepwarePortSyncResult synced = syncKepwareProjectPorts(decodeKepwareProjectBytes(file), list);
    EXPECT_EQ(synced.updated, 0);
    EXPECT_EQ(synced.unchanged, list.size());
    EXPECT_EQ(synced.unmatched, 0);
    // With nothing to change, the sync rewrites the project to exactly the generated text.
    EXPECT_EQ(synced.json, generated.json);

    // A changed port is written back, and only that one.
    QList<KepwareDevice> moved = list;
    // Only one device's port differs, so exactly one update and 147 unchanged are expected.
    moved[5].port = 1;
    const KepwarePortSyncResult resynced = syncKepwareProjectPorts(decodeKepwareProjectBytes(file), moved);
    EXPECT_EQ(resynced.updated, 1);
    EXPECT_EQ(resynced.unchanged, list.size() - 1);
}

} // namespace
