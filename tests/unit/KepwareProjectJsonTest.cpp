/*
 * Tests for reading, writing and naming Kepware project JSON files. Parsing takes text and drops a
 * leading U+FEFF. It throws a KepwareFormatError with a readable text unless the root is an object
 * holding a "project" object. Syntax errors come through as the JSON library's own parse_error.
 * Decoding takes raw file bytes, turns malformed UTF-8 into U+FFFD and then applies the same
 * checks. Encoding must match the library's tab-indented dump, and kepwareJsonToBytes puts a UTF-8
 * mark in front, so decoding its output gives back the parsed tree.
 */
#include "home/data/kepware/KepwareFormatError.h"
#include "home/data/kepware/KepwareProjectEncoding.h"
#include "home/data/kepware/KepwareProjectParsing.h"
#include "home/data/kepware/KepwareSyncedOutputPath.h"

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

// The smallest accepted text; its parsed tree is the reference that every mark-stripping check
// compares against.
const QString minimalProject = QStringLiteral(R"({"project": {"channels": []}})");

// The text of the format error `call` throws, or "" when it throws none.
template <typename Call> QString formatErrorOf(Call call)
{
    // Only KepwareFormatError is caught here, so any other exception, such as a parse_error,
    // escapes and fails the test instead of being mistaken for a format error.
    try {
        call();
    } catch (const KepwareFormatError &error) {
        return error.text();
    }
    return {};
}

TEST(KepwareProjectParsingTest, LeadingByteOrderMarkCharacterIsDropped)
{
    // The mark is a single QChar in front of the text; the trees compare equal only if it is
    // dropped before parsing.
    EXPECT_EQ(parseKepwareProjectJson(QChar(0xFEFF) + minimalProject), parseKepwareProjectJson(minimalProject));
}

TEST(KepwareProjectParsingTest, OnlyAnObjectWithAProjectObjectIsAProject)
{
    const QString notAProject = QStringLiteral("Not a Kepware project JSON file");
    // Each text breaks one rule: an array or a string at the root, an object without the key,
    // "project" as an array or null, and a key that differs only in case.
    for (const char *text :
         {R"([])", R"("project")", R"({})", R"({"project": []})", R"({"project": null})", R"({"Project": {}})"}) {
        EXPECT_EQ(formatErrorOf([&] { parseKepwareProjectJson(QString::fromUtf8(text)); }), notAProject) << text;
    }
    // Keys beside "project" are kept, so the root object has two members.
    EXPECT_EQ(parseKepwareProjectJson(QStringLiteral(R"({"project": {}, "other": 1})")).size(), 2u);
}

TEST(KepwareProjectParsingTest, SyntaxErrorsPassThroughAsParserErrors)
{
    // The text stops inside an object; this is a syntax problem, not a format problem.
    EXPECT_THROW(parseKepwareProjectJson(QStringLiteral(R"({"project": {)")), Json::parse_error);
    // Empty text is also a syntax error, not "Not a Kepware project JSON file".
    EXPECT_THROW(parseKepwareProjectJson(QString()), Json::parse_error);
}

TEST(KepwareProjectParsingTest, DeepNestingFailsWithAnErrorInsteadOfExhaustingTheStack)
{
    // 100000 opening brackets under "x" must be refused with a format error before a recursive
    // parse could run out of stack.
    const QString deep =
        QStringLiteral(R"({"project": {"x": )") + QString(100000, u'[') + QString(100000, u']') + QStringLiteral("}}");
    EXPECT_THROW(parseKepwareProjectJson(deep), KepwareFormatError);
    // Brackets inside texts do not count.
    const QString quoted = QStringLiteral(R"({"project": {"x": ")") + QString(100000, u'[') + QStringLiteral("\"}}");
    // The brackets sit inside a string, so any depth count must skip string contents and let this
    // text parse.
    EXPECT_NO_THROW(parseKepwareProjectJson(quoted));
}

TEST(KepwareProjectParsingTest, BytesAreDecodedAsUtf8WithMalformedSequencesReplaced)
{
    const QByteArray withMark = QByteArray("\xEF\xBB\xBF") + minimalProject.toUtf8();
    EXPECT_EQ(decodeKepwareProjectBytes(withMark), parseKepwareProjectJson(minimalProject));

    // Three malformed spots: \xE2 starts a three-byte sequence but "y" follows, \xFF is never
    // valid, and \x80 is a stray continuation byte. The expected name shows one U+FFFD for the
    // first spot and one for each of the other two bytes.
    const QByteArray malformed("{\"project\": {\"name\": \"D\xE2y \xFF\x80 ok\", \"channels\": []}}");
    const Json tree = decodeKepwareProjectBytes(malformed);
    EXPECT_EQ(QString::fromStdString(tree["project"]["name"].get<std::string>()),
              QStringLiteral("D\uFFFDy \uFFFD\uFFFD ok"));

    // A malformed file that starts with a mark loses exactly that one mark too.
    const QByteArray markAndMalformed = QByteArray("\xEF\xBB\xBF") + malformed;
    // Equality with the tree decoded without the mark shows the mark was removed once and left no
    // U+FEFF or U+FFFD at the start.
    EXPECT_EQ(decodeKepwareProjectBytes(markAndMalformed), tree);

    EXPECT_EQ(formatErrorOf([] { decodeKepwareProjectBytes("[1, 2]"); }),
              QStringLiteral("Not a Kepware project JSON file"));
}

TEST(KepwareProjectEncodingTest, WritesOneTabPerLevelInTreeOrder)
{
    // ordered_json keeps insertion order, so "z" is written before "a".
    const Json tree = Json::parse(R"({"z": [], "a": {}, "list": [1, {"name": "Dây chuyền"}], "float": 1.0,
                                      "int": 2, "flag": true, "none": null})");
    const QByteArray expected = QStringLiteral("{\n"
                                               "\t\"z\": [],\n"
                                               "\t\"a\": {},\n"
                                               "\t\"list\": [\n"
                                               "\t\t1,\n"
                                               "\t\t{\n"
                                               "\t\t\t\"name\": \"Dây chuyền\"\n"
                                               "\t\t}\n"
                                               "\t],\n"
                                               "\t\"float\": 1.0,\n"
                                               "\t\"int\": 2,\n"
                                               "\t\"flag\": true,\n"
                                               "\t\"none\": null\n"
                                               "}")
                                    .toUtf8();
    // Empty containers stay on one line, 1.0 keeps its fraction, and no newline follows the final
    // brace.
    EXPECT_EQ(encodeKepwareProjectJson(tree), expected);
}

TEST(KepwareProjectEncodingTest, WritesEveryValueKindAsTheJsonLibraryDoes)
{
    // Covers escaped quotes and backslashes, control characters, DEL, non-ASCII text, the int64
    // and uint64 extremes, -0.0 and the smallest denormal.
    const Json tree = Json::parse(R"({"texts": ["plain", "quote \" back \\ slash", "\b\f\n\r\t", "\u0001\u001f\u007f",
                                                "Dây chuyền ✓ 😀", ""],
                                      "numbers": [0, -1, 9223372036854775807, -9223372036854775808,
                                                  18446744073709551615, 1.5, -0.0, 1e300, 5e-324, 100.0],
                                      "flags": [true, false, null],
                                      "nested": [[[]], [{}], {"a": {"b": [1, {"c": {}}]}}]})");
    // The reference is the library's own output with an indent of one tab per level.
    const std::string expected = tree.dump(1, '\t');
    EXPECT_EQ(encodeKepwareProjectJson(tree), QByteArray::fromStdString(expected));
    Json deep = Json::array();
    // Each round wraps the previous array as the first element next to the round number, giving
    // 101 nested arrays.
    for (int level = 0; level < 100; ++level)
        deep = Json::array({deep, level});
    EXPECT_EQ(encodeKepwareProjectJson(deep), QByteArray::fromStdString(deep.dump(1, '\t')));
}

TEST(KepwareProjectEncodingTest, FileBytesAreAByteOrderMarkAndUtf8)
{
    // The input is already UTF-8; only the three mark bytes are added, and ý stays as C3 BD.
    const QByteArray bytes = kepwareJsonToBytes(QStringLiteral("{\"a\": \"ý\"}").toUtf8());
    EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBF{\"a\": \"\xC3\xBD\"}"));
    EXPECT_EQ(decodeKepwareProjectBytes(kepwareJsonToBytes(minimalProject.toUtf8())),
              parseKepwareProjectJson(minimalProject));
}

TEST(KepwareSyncedOutputPathTest, ReplacesTheExtensionBesideTheFile)
{
    // Only the last dot in the final path segment starts an extension, and a leading dot does not:
    // "line.a.json" loses only ".json", "op.d" is left alone, ".json" and ".hidden" keep their
    // whole names, and a trailing dot is dropped. ".JSON" is also replaced, and the suffix is
    // always written as lowercase "_ports_synced.json".
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral(R"(C:\data\plant.json)"), QStringLiteral(R"(C:\data\plant_ports_synced.json)")},
        {QStringLiteral("plant"), QStringLiteral("plant_ports_synced.json")},
        {QStringLiteral(".json"), QStringLiteral(".json_ports_synced.json")},
        {QStringLiteral("/home/op/line.a.json"), QStringLiteral("/home/op/line.a_ports_synced.json")},
        {QStringLiteral("/home/op.d/plant"), QStringLiteral("/home/op.d/plant_ports_synced.json")},
        {QStringLiteral(R"(C:\data/sub\plant.JSON)"), QStringLiteral(R"(C:\data/sub\plant_ports_synced.json)")},
        {QStringLiteral(R"(C:\data\.hidden)"), QStringLiteral(R"(C:\data\.hidden_ports_synced.json)")},
        {QStringLiteral("plant."), QStringLiteral("plant_ports_synced.json")},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(kepwareSyncedOutputPath(input), expected) << input.toStdString();
}

} // namespace
