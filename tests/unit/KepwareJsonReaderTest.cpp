/*
 * Compares the project reader and writer with nlohmann's. readJsonAsNlohmannWould must give
 * exactly nlohmann's tree for readTexts, and nothing for leftTexts or for nesting past its limit,
 * so callers can fall back to nlohmann. decodeKepwareProjectBytes must give nlohmann's tree, or
 * its exception type and message. encodeKepwareProjectJson and port sync must write what
 * nlohmann's dump(1, '\t') writes. Further checks cover prefixing the byte-order mark onto the
 * text's own buffer and releaseJsonTree on very deep trees.
 */
#include "home/data/kepware/JsonTreeRelease.h"
#include "home/data/kepware/KepwareJsonReader.h"
#include "home/data/kepware/KepwarePortSync.h"
#include "home/data/kepware/KepwareProjectEncoding.h"
#include "home/data/kepware/KepwareProjectParsing.h"
#include "home/data/kepware/KepwareTemplateAsset.h"

#include "support/JsonTypedText.h"
#include "support/SpreadsheetFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
using test_support::jsonTypedText;

// The depth limit passed to the reader: 512 levels are read and 513 are left to the caller.
constexpr int projectNesting = 512;

std::string_view viewOf(const QByteArray &bytes)
{
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

// Parses with nlohmann and renders the result through jsonTypedText, the same form used for the
// fast reader's tree.
std::string nlohmannTypedText(std::string_view text)
{
    return jsonTypedText(Json::parse(text.begin(), text.end()));
}

// Texts the fast reader reads, each into exactly nlohmann's tree.
const std::vector<std::string> readTexts{
    R"({})",
    R"([])",
    " \t\r\n{ \"a\" :\r\n[ 1 ,\t2 ] , \"b\":{ } }\n ",
    R"({"z": 1, "a": 2, "m": {"b": [true, false, null]}, "": ""})",
    // A key given twice keeps its first place and takes its last value.
    R"({"a": 1, "b": 2, "a": 3})",
    R"({"a": {"x": 1}, "b": 0, "a": [2], "c": 1, "a": "last"})",
    R"({"k\u0065y": 1, "key": 2, "k": {"d": 1, "d": {"e": [], "e": {}}}})",
    R"([0, -0, 7, -7, 18446744073709551615, -9223372036854775808, 9223372036854775807, 9223372036854775808])",
    // Whole numbers beyond 64 bits become doubles, as nlohmann makes them.
    R"([18446744073709551616, -9223372036854775809, 123456789012345678901234567890])",
    R"([0.0, -0.0, 1.5, 1.50, -1.5e3, 1E+2, 1e-2, 0.1, 100.0, 2.5e-308, 1.7976931348623157e308, 5e-324])",
    R"([0e0, -0E-0, 1e007, 2.71828E9, 5003.0])",
    R"(["", "plain", "\"\\\/\b\f\n\r\t", "\u0041\u00e9\u00E9\u4e2d\ud83d\ude00\uDBFF\uDFFF\u0000x"])",
    "[\"D\xC3\xA2y chuy\xE1\xBB\x81n \xE2\x9C\x93 \xF0\x9F\x98\x80 \x7F \xEF\xBF\xBF \xF4\x8F\xBF\xBF\"]",
    R"([[[[]]], [{}], {"a": {"b": [1, {"c": {}}]}}])",
    R"("just a text")",
    R"(-12.5e-3)",
    R"(true)",
    R"(null)",
};

// Texts it leaves to nlohmann, which reads them (a byte-order mark, doubles
// it cannot read exactly) or rejects them with its own error.
const std::vector<std::string> leftTexts{
    "",
    "   ",
    "\xEF\xBB\xBF{}",
    "\xEF\xBB{}",
    "{",
    R"({"a" 1})",
    R"({"a": 1,})",
    R"({"a": 1 "b": 2})",
    R"({1: 2})",
    R"([1,])",
    R"([,1])",
    R"([01])",
    R"([1.])",
    R"([.5])",
    R"([+1])",
    R"([1e])",
    R"([1e+])",
    R"([-])",
    R"([- 1])",
    R"([0x10])",
    R"([NaN])",
    R"([1e400])",
    R"([-1e400])",
    R"([1e-400])",
    "tru",
    "nul",
    "[true false]",
    "[True]",
    "{} x",
    "{}{}",
    "[1]]",
    std::string("{\"a\": 1}\0", 9),
    "[\"a\x01\"]",
    "[\"tab\tinside\"]",
    R"(["\x"])",
    R"(["\u12"])",
    R"(["\u12G4"])",
    R"(["\ud800"])",
    R"(["\ud800x"])",
    R"(["\udc00"])",
    R"(["\ud800\u0041"])",
    R"(["\ud800\ud800"])",
    "[\"unterminated]",
    "[\"\xC0\xAF\"]",
    "[\"\xC2\"]",
    "[\"\xE0\x80\x80\"]",
    "[\"\xED\xA0\x80\"]",
    "[\"\xF0\x80\x80\x80\"]",
    "[\"\xF4\x90\x80\x80\"]",
    "[\"\xF5\x80\x80\x80\"]",
    "[\"\xFF\"]",
    "[\"\xE2\x82\"]",
    "[1]\xC3\xA9",
    "{\"\xE2\x82\": 1}",
};

TEST(KepwareJsonReaderTest, ReadsExactlyTheTreeNlohmannReads)
{
    for (const std::string &text : readTexts) {
        const std::optional<Json> read = readJsonAsNlohmannWould(text, projectNesting);
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(jsonTypedText(*read), nlohmannTypedText(text)) << text;
    }
}

TEST(KepwareJsonReaderTest, LeavesToNlohmannWhatItCannotReadExactly)
{
    // nullopt means the text is left to nlohmann, whether nlohmann then reads it or throws.
    for (const std::string &text : leftTexts)
        EXPECT_FALSE(readJsonAsNlohmannWould(text, projectNesting)) << text;
}

TEST(KepwareJsonReaderTest, NestingBeyondTheLimitIsLeftToTheCaller)
{
    // nested(n) gives n arrays, one inside the next; for example, nested(2) is "[[]]".
    const auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    EXPECT_TRUE(readJsonAsNlohmannWould(nested(projectNesting), projectNesting));
    EXPECT_FALSE(readJsonAsNlohmannWould(nested(projectNesting + 1), projectNesting));
    std::string objects;
    for (int level = 0; level < projectNesting; ++level)
        objects += R"({"a":)";
    // This builds 512 objects, one inside the next, each under key "a", with 1 innermost. Wrapping
    // that in one array adds a 513th level.
    objects += "1" + std::string(projectNesting, '}');
    EXPECT_TRUE(readJsonAsNlohmannWould(objects, projectNesting));
    EXPECT_FALSE(readJsonAsNlohmannWould("[" + objects + "]", projectNesting));
}

// What reading a project file gives: its tree, or the kind and text of its error.
template <typename Read> std::string outcomeOf(Read read)
{
    try {
        return jsonTypedText(read());
    } catch (const Json::exception &error) {
        // The typeid name is implementation-specific, but both sides use the same one, so the
        // strings compare the exception's type and message.
        return std::string(typeid(error).name()) + ": " + error.what();
    }
}

TEST(KepwareProjectParsingTest, DecodingGivesNlohmannsTreeOrItsError)
{
    std::vector<std::string> values = readTexts;
    values.insert(values.end(), leftTexts.begin(), leftTexts.end());
    for (const std::string &value : values) {
        // Each value is placed under project.v, so every text, readable or not, reaches the
        // decoder inside a project file; for example, "[1]" becomes {"project": {"v": [1]}}.
        const QByteArray file = QByteArray("{\"project\": {\"v\": ") + QByteArray::fromStdString(value) + "}}";
        // Malformed UTF-8 is replaced before parsing, on both sides alike.
        const QByteArray utf8 = file.isValidUtf8() ? file : QString::fromUtf8(file).toUtf8();
        EXPECT_EQ(outcomeOf([&] { return decodeKepwareProjectBytes(file); }),
                  outcomeOf([&] { return Json::parse(viewOf(utf8)); }))
            << value;
    }
}

TEST(KepwareProjectParsingTest, ShippedAndSampleProjectsReadAndWriteBackAsNlohmannDoes)
{
    const QByteArray templateText = readKepwareTemplateText().toUtf8();
    for (const QByteArray &file :
         {templateText, test_support::fixtureBytes(QStringLiteral("../fuzz/corpus/kepware_project/small_project.json")),
          test_support::fixtureBytes(QStringLiteral("kepware/plant_export.json"))}) {
        // nlohmann is given the text without the leading byte-order mark, while the decoder gets
        // the file's bytes as they are.
        const std::string_view text = viewOf(file).starts_with("\xEF\xBB\xBF") ? viewOf(file).substr(3) : viewOf(file);
        const Json expected = Json::parse(text);
        const Json tree = decodeKepwareProjectBytes(file);
        EXPECT_EQ(jsonTypedText(tree), jsonTypedText(expected));
        // dump(1, '\t') indents each level with one tab, and the encoder must write the same
        // bytes.
        EXPECT_EQ(encodeKepwareProjectJson(tree), QByteArray::fromStdString(expected.dump(1, '\t')));
    }
}

TEST(KepwarePortSyncTest, RealWorldShapedExportSyncsByteForByteAsNlohmannWould)
{
    // Kepware's own layout (CRLF, four spaces, escaped characters, numbers in
    // several forms), channels of other drivers and ports in every form.
    const QByteArray file = test_support::fixtureBytes(QStringLiteral("kepware/plant_export.json"));
    const QString line1 = QStringLiteral("Dây chuyền 1");
    const QList<KepwareDevice> devices{{line1 + QStringLiteral(".PLC1"), 1, 5101},
                                       {line1 + QStringLiteral(".PLC2"), 2, 502},
                                       {line1 + QStringLiteral(".PLC3"), 3, 5003},
                                       {QStringLiteral("Line2.PLC1"), 1, 6001},
                                       {QStringLiteral("Packing.PLC1"), 1, 1},
                                       {QStringLiteral("SETTIME.CLOCK"), 1, 1}};
    // Six devices are listed. The counts cover the export's devices that use this port property.
    const KepwarePortSyncResult result = syncKepwareProjectPorts(decodeKepwareProjectBytes(file), devices);
    // PLC1 moves; PLC3's 5003.0 is not read as a whole number, so it is
    // written as one; PLC2 ("502") and Line2's PLC1 stay; PLC4 is not listed.
    EXPECT_EQ(result.updated, 2);
    EXPECT_EQ(result.unchanged, 2);
    EXPECT_EQ(result.unmatched, 1);

    // substr(3) skips the file's leading byte-order mark before nlohmann parses it.
    Json expected = Json::parse(viewOf(file).substr(3));
    const char *port = "servermain.DEVICE_ETHERNET_COMMUNICATIONS_PORT";
    // The expected file is nlohmann's tree with only the ports of the first and third devices of
    // the third channel changed, then dumped.
    Json &line1Devices = expected["project"]["channels"][2]["devices"];
    line1Devices[0][port] = 5101;
    line1Devices[2][port] = 5003;
    EXPECT_EQ(result.json, QByteArray::fromStdString(expected.dump(1, '\t')));
}

TEST(KepwareProjectEncodingTest, FileBytesTakeTheMarkWithoutCopyingTheText)
{
    QByteArray text = encodeKepwareProjectJson(Json::parse(R"({"project": {"channels": []}})"));
    // The address of the text's first byte is kept to show that the result reuses this buffer
    // instead of copying it.
    const char *const start = text.constData();
    const QByteArray bytes = kepwareJsonToBytes(std::move(text));
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF{\n"));
    // The text starts right after the three mark bytes, at the same address it had before.
    EXPECT_EQ(bytes.constData() + 3, start);
}

TEST(JsonTreeReleaseTest, EmptiesTreesOfAnyDepth)
{
    Json tree = Json::parse(R"({"a": [1, {"b": "text long enough to be allocated"}], "c": {}})");
    releaseJsonTree(tree);
    // The root keeps its type but is left empty: an object here, an array below.
    EXPECT_EQ(tree, Json::object());

    // Far deeper than it descends: the destructor frees the rest.
    Json deep = Json::array();
    // Each level is an array holding the level below and a number, 100000 levels deep.
    for (int level = 0; level < 100000; ++level) {
        Json outer = Json::array();
        outer.push_back(std::move(deep));
        outer.push_back(level);
        deep = std::move(outer);
    }
    releaseJsonTree(deep);
    EXPECT_EQ(deep, Json::array());
}

} // namespace
