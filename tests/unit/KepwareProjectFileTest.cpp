/*
 * Checks that the port sync working on a project file's bytes gives exactly what the sync on the
 * parsed tree gives: the same counts and output bytes, or the same exception type and text. The
 * first test feeds files that KepwareProjectFile reports as in the writer's form. The second feeds
 * files that are not in that form, because of layout, escapes, numbers, nesting, or because they
 * are not valid projects at all. Both tests share oddText, the encoded oddProject, and
 * oddDeviceLists. outcomeOf folds either sync into one string, so a single EXPECT_EQ compares
 * everything at once.
 */
#include "home/data/kepware/KepwareProjectFile.h"

#include "common/AppException.h"
#include "home/data/kepware/KepwareProjectEncoding.h"
#include "home/data/kepware/KepwareProjectGeneration.h"
#include "home/data/kepware/KepwareProjectParsing.h"
#include "home/data/kepware/KepwareTemplateAsset.h"

#include "support/SpreadsheetFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// Kepware property keys that oddProject uses; the same key texts appear inside the replaced()
// patterns of the second test, which look for them in oddText.
constexpr const char *name = "common.ALLTYPES_NAME";
constexpr const char *driver = "servermain.MULTIPLE_TYPES_DEVICE_DRIVER";
constexpr const char *port = "servermain.DEVICE_ETHERNET_COMMUNICATIONS_PORT";
// Driver text given to most channels of oddProject; the other channels carry other drivers or
// none.
const std::string mitsubishi = "Mitsubishi Ethernet";

// A project with every form the sync meets: channels that are skipped or
// named in odd ways, ports stored as numbers, texts, a fraction and not at
// all, names with escapes and non-ASCII characters, numbers at the edges.
Json oddProject()
{
    // A channel name with non-ASCII UTF-8 bytes, quotes, a backslash and a tab, so encoding it
    // needs escapes; the third device list names this channel by the same text.
    const std::string line1 = "D\xC3\xA2y chuy\xE1\xBB\x81n \"1\"\\A\t";
    // Only PLC8 gets tags, so exactly one device holds a nested list of objects below it.
    Json tags = Json::array({{{name, "1_56_ZONE_01"}, {"servermain.TAG_SCAN_RATE_MILLISECONDS", 1000}}});
    // Ports as an integer, the text "502", the padded text " 503 ", the fraction 5003.0, absent,
    // null, -1 and the largest unsigned 64-bit value, along with an empty object, a plain string,
    // and a device whose name is a boolean.
    Json devices = Json::array({
        {{name, "PLC1"}, {port, 5001}},
        {{name, "PLC2"}, {port, "502"}},
        {{name, "PLC3"}, {port, " 503 "}},
        {{name, "PLC4"}, {port, 5003.0}},
        {{name, "PLC5"}, {"servermain.DEVICE_ID_STRING", "<127.0.0.1>:0"}},
        Json::object(),
        "not a device",
        {{name, "PLC6"}, {port, nullptr}},
        {{name, true}, {port, -1}},
        {{name, "PLC7"}, {port, 18446744073709551615u}},
        {{name, "PLC8"}, {port, 502}, {"tags", tags}},
    });
    // Besides ordinary channels: a string entry, a SETTIME channel, other drivers, a name placed
    // after the devices, the number 7 as a name (hence the "7." ids in the device lists), an empty
    // device list and devices given as an object.
    Json channels = Json::array({
        "not a channel",
        {{name, "SETTIME"}, {driver, mitsubishi}, {"devices", {{{name, "CLOCK"}, {port, 30003}}}}},
        {{name, "U"}, {driver, "U-CON Mitsubishi"}, {"devices", {{{name, "PLC1"}, {port, 1}}}}},
        {{name, "Modbus"}, {driver, "Modbus TCP/IP Ethernet"}, {"devices", {{{name, "PLC1"}, {port, 502}}}}},
        // The channel's name comes after its devices.
        {{"devices", {{{name, "PLC1"}, {port, 8}}}}, {driver, mitsubishi}, {name, line1}},
        {{name, 7}, {driver, mitsubishi}, {"devices", devices}},
        {{name, "Empty"}, {driver, mitsubishi}, {"devices", Json::array()}},
        {{name, "NotAList"}, {driver, mitsubishi}, {"devices", {{"a", 1}}}},
    });
    // Project-level values that stress the encoder: control characters, a tab and DEL in text,
    // fractions, a negative number, the smallest 64-bit integer, and a list of mixed scalars and
    // empty containers.
    return Json{{"project",
                 {{"common.ALLTYPES_DESCRIPTION", "Nh\xC3\xA0 m\xC3\xA1y 2 \xE2\x80\x93 /slash \"Hall\"\x1f\t\x7f"},
                  {"servermain.PROJECT_DEADBAND_PERCENT", 0.5},
                  {"servermain.PROJECT_SCAN_FLOOR_SECONDS", 0.01},
                  {"servermain.PROJECT_TIMEZONE_OFFSET_MINUTES", -420},
                  {"servermain.PROJECT_LOWEST", -9223372036854775807LL - 1},
                  {"servermain.PROJECT_FLAGS", {true, false, nullptr, Json::array(), Json::object()}},
                  {"channels", channels}}}};
}

const QByteArray oddText = encodeKepwareProjectJson(oddProject());

// Only the id and the port vary; the middle field is always 1 here.
QList<KepwareDevice> devicesOf(const std::vector<std::pair<QString, int>> &ports)
{
    QList<KepwareDevice> devices;
    for (const auto &[id, devicePort] : ports)
        devices.append(KepwareDevice{id, 1, devicePort});
    return devices;
}

// Device lists against the odd project: ports that move, stay, are stored as
// text, are not listed, ids listed twice.
const std::vector<QList<KepwareDevice>> oddDeviceLists{
    {},
    devicesOf({{QStringLiteral("7.PLC1"), 5001},
               {QStringLiteral("7.PLC2"), 502},
               {QStringLiteral("7.PLC3"), 503},
               {QStringLiteral("7.PLC8"), 502},
               {QStringLiteral("7.true"), -1}}),
    devicesOf({{QStringLiteral("7.PLC1"), 1},
               {QStringLiteral("7.PLC2"), 2},
               {QStringLiteral("7.PLC3"), 3},
               {QStringLiteral("7.PLC4"), 5003},
               {QStringLiteral("7.PLC5"), 5},
               {QStringLiteral("7."), 6},
               {QStringLiteral("7.PLC6"), 7},
               {QStringLiteral("7.true"), 8},
               {QStringLiteral("7.PLC7"), 9},
               {QStringLiteral("7.PLC8"), 10},
               {QStringLiteral("Dây chuyền \"1\"\\A\t.PLC1"), 11},
               {QStringLiteral("SETTIME.CLOCK"), 12},
               {QStringLiteral("U.PLC1"), 13},
               {QStringLiteral("Modbus.PLC1"), 14}}),
    devicesOf({{QStringLiteral("7.PLC1"), 1}, {QStringLiteral("7.PLC1"), 5001}, {QStringLiteral("LINE9.PLC1"), 1}}),
};

// What a sync gives, as one text: the counts and the bytes, or the error.
template <typename Sync> std::string outcomeOf(Sync &&sync)
{
    // The sync runs inside the try, so any std::exception it throws becomes part of the outcome
    // text instead of failing the test.
    try {
        const KepwareSyncedProjectFile synced = sync();
        return QStringLiteral("updated %1, unchanged %2, unmatched %3\n")
                   .arg(synced.updated)
                   .arg(synced.unchanged)
                   .arg(synced.unmatched)
                   .toStdString() +
               synced.bytes.toStdString();
    } catch (const std::exception &error) {
        // typeid on the caught reference gives the exception's dynamic type, so both paths must
        // throw the same type with the same text for their outcomes to compare equal.
        return std::string("error ") + typeid(error).name() + ": " + exceptionText(error).toStdString();
    }
}

// The sync that works on the file's bytes as given.
std::string outcomeOnBytes(const QByteArray &file, const QList<KepwareDevice> &devices)
{
    return outcomeOf([&] { return syncKepwareProjectFilePorts(file, devices); });
}

// The sync on a tree, as it always was.
std::string outcomeOnTree(const QByteArray &file, const QList<KepwareDevice> &devices)
{
    return outcomeOf([&] { return syncKepwareProjectTreePorts(file, devices); });
}

// A constructor that throws counts as not in the writer's form, so unparsable inputs such as "" or
// "[]" also give false.
bool isInWriterForm(const QByteArray &file)
{
    try {
        return KepwareProjectFile(file).isInWriterForm();
    } catch (const std::exception &) {
        return false;
    }
}

// Ids count groups of 20 with zero-padded numbers: i = 45 gives "T002.06", middle field 6 and port
// 20045.
QList<KepwareDevice> plantDevices(int count)
{
    QList<KepwareDevice> devices;
    for (int i = 0; i < count; ++i)
        devices.append(
            KepwareDevice{QStringLiteral("T%1.%2").arg(i / 20, 3, 10, QChar(u'0')).arg(i % 20 + 1, 2, 10, QChar(u'0')),
                          i % 20 + 1, 20000 + i});
    return devices;
}

// Some ports moved, others left as they are.
QList<KepwareDevice> everyThirdMoved(QList<KepwareDevice> devices)
{
    // Indices 0, 3, 6 and so on; for the 60-device plant, 20 ports each go up by one.
    for (qsizetype i = 0; i < devices.size(); i += 3)
        devices[i].port += 1;
    return devices;
}

// The cases use this to add a byte-order mark; applying it twice gives the "two byte-order marks"
// case.
QByteArray withMark(const QByteArray &text)
{
    return kepwareJsonToBytes(text);
}

QByteArray replaced(QByteArray text, const QByteArray &before, const QByteArray &after)
{
    // Only the first occurrence is replaced. If the pattern is missing, the expectation fails and
    // names it, and the text comes back unchanged, so a stale pattern shows up instead of passing
    // quietly.
    const qsizetype at = text.indexOf(before);
    EXPECT_GE(at, 0) << before.toStdString();
    return at < 0 ? text : text.replace(at, before.size(), after);
}

// Each file must be in the writer's form, and for each of its device lists the byte path must
// match the tree path exactly.
TEST(KepwareProjectFileTest, FilesInTheWritersFormSyncOnTheirBytesExactlyAsOnTheTree)
{
    const QList<KepwareDevice> plant = plantDevices(60);
    // 60 devices in three groups of 20, taken from the generator's output text.
    const QByteArray generated = generateKepwareProject(readKepwareTemplateText(), plant).json;
    const QByteArray plantExport = test_support::fixtureBytes(QStringLiteral("kepware/plant_export.json"));
    // Kepware's own layout, once this program has written it back.
    const QByteArray plantExportWritten = encodeKepwareProjectJson(decodeKepwareProjectBytes(plantExport));
    // Ids of the fixture export's own devices, with ports to sync against it.
    const QList<KepwareDevice> plantExportDevices = devicesOf({{QStringLiteral("Dây chuyền 1.PLC1"), 5101},
                                                               {QStringLiteral("Dây chuyền 1.PLC2"), 502},
                                                               {QStringLiteral("Dây chuyền 1.PLC3"), 5003},
                                                               {QStringLiteral("Line2.PLC1"), 6001}});

    struct Case
    {
        const char *what;
        QByteArray file;
        std::vector<QList<KepwareDevice>> deviceLists;
    };
    // Most files are run both with and without a byte-order mark. The shipped template and the
    // sample corpus file are used as they are read. The channel-less project gets a single empty
    // device list.
    const std::vector<Case> cases{
        {"odd project", withMark(oddText), oddDeviceLists},
        {"odd project without a byte-order mark", oddText, oddDeviceLists},
        // The shipped file is in the writer's form too, to its last byte.
        {"shipped template",
         readKepwareTemplateText().toUtf8(),
         {{}, devicesOf({{QStringLiteral("Mitsubishi.01"), 1}, {QStringLiteral("Mitsubishi.02"), 2}})}},
        {"generated project", withMark(generated), {plant, everyThirdMoved(plant), {}}},
        {"written-back export", withMark(plantExportWritten), {plantExportDevices, {}}},
        {"sample project",
         test_support::fixtureBytes(QStringLiteral("../fuzz/corpus/kepware_project/small_project.json")),
         {devicesOf({{QStringLiteral("Channel1.Device1"), 1}, {QStringLiteral("Channel1.Device2"), 30002}})}},
        {"project without channels", withMark(encodeKepwareProjectJson(Json{{"project", Json::object()}})), {{}}},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(isInWriterForm(c.file)) << c.what;
        for (const QList<KepwareDevice> &devices : c.deviceLists)
            EXPECT_EQ(outcomeOnBytes(c.file, devices), outcomeOnTree(c.file, devices)) << c.what;
    }
}

// Every file here must be judged not in the writer's form. Even so, the byte path must still give
// the same counts, bytes or error as the tree path for every odd device list.
TEST(KepwareProjectFileTest, FilesInAnyOtherFormTakeTheTreeAndGiveTheSameBytes)
{
    // In the writer's form, but nested deeper than any project.
    Json deep = oddProject();
    // 100 rounds of wrapping around an empty list give 101 nested lists below project.deep.
    Json nested = Json::array();
    for (int level = 0; level < 100; ++level)
        nested = Json::array({std::move(nested)});
    deep["project"]["deep"] = std::move(nested);
    struct Case
    {
        const char *what;
        QByteArray file;
    };
    // Each case is oddText with a single change, most of them made through replaced(); the
    // beyond-64-bits case is one more than the largest unsigned 64-bit value.
    const std::vector<Case> cases{
        {"spaces instead of tabs", QByteArray::fromStdString(oddProject().dump(4))},
        {"Windows line breaks", QByteArray(oddText).replace("\n", "\r\n")},
        {"a line break at the end", oddText + '\n'},
        {"the shipped template with a line break after it", readKepwareTemplateText().toUtf8() + '\n'},
        {"a space in front", ' ' + oddText},
        {"two byte-order marks", withMark(withMark(oddText))},
        {"no space after a colon", replaced(oddText, "\"channels\": ", "\"channels\":")},
        {"an empty list with a space", replaced(oddText, "[]", "[ ]")},
        {"an escaped slash", replaced(oddText, "/slash", "\\/slash")},
        {"a letter escaped", replaced(oddText, "Nh\xC3\xA0", "Nh\\u00e0")},
        {"an upper-case escape", replaced(oddText, "\\u001f", "\\u001F")},
        {"a tab escaped in full", replaced(oddText, "\\t", "\\u0009")},
        {"DEL escaped", replaced(oddText, "\x7f", "\\u007f")},
        {"a character beyond the basic plane escaped", replaced(oddText, "Nh\xC3\xA0", "\\ud83d\\ude00")},
        {"a key given twice",
         replaced(oddText, "\"PLC8\",\n", "\"PLC8\",\n\t\t\t\t\t\t\"common.ALLTYPES_NAME\": \"PLC9\",\n")},
        {"a port given twice",
         replaced(oddText, "\"PLC1\",\n\t\t\t\t\t\t\"servermain.DEVICE_ETHERNET_COMMUNICATIONS_PORT\": 5001",
                  "\"PLC1\",\n\t\t\t\t\t\t\"servermain.DEVICE_ETHERNET_COMMUNICATIONS_PORT\": 1,\n"
                  "\t\t\t\t\t\t\"servermain.DEVICE_ETHERNET_COMMUNICATIONS_PORT\": 5001")},
        {"a fraction with a trailing zero", replaced(oddText, "5003.0", "5003.00")},
        {"a fraction with an exponent", replaced(oddText, "0.01", "1.0E-2")},
        {"a whole number with an exponent", replaced(oddText, "5001", "5.001e3")},
        {"a whole number beyond 64 bits", replaced(oddText, "18446744073709551615", "18446744073709551616")},
        {"a negative zero", replaced(oddText, "-420", "-0")},
        {"malformed UTF-8 in a text", replaced(oddText, "Nh\xC3\xA0", "Nh\xFF")},
        {"malformed UTF-8 in a channel name", replaced(oddText, "D\xC3\xA2y", "D\xC3y")},
        {"nesting deeper than any project", encodeKepwareProjectJson(deep)},
        // Refused on both ways alike.
        {"trailing garbage", oddText + "x"},
        {"cut short", oddText.chopped(1)},
        {"a raw control character", replaced(oddText, "\\u001f", "\x1f")},
        {"a leading zero", replaced(oddText, "5001", "05001")},
        {"not a project", "[]"},
        {"a project that is not an object", encodeKepwareProjectJson(Json{{"project", Json::array()}})},
        {"empty", ""},
    };
    // All odd device lists are run, even on files such as the shipped template whose channels they
    // do not name.
    for (const Case &c : cases) {
        EXPECT_FALSE(isInWriterForm(c.file)) << c.what;
        for (const QList<KepwareDevice> &devices : oddDeviceLists)
            EXPECT_EQ(outcomeOnBytes(c.file, devices), outcomeOnTree(c.file, devices)) << c.what;
    }
}

} // namespace
