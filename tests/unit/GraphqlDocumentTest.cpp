/*
 * Checks graphqlOperationName against a table of GraphQL documents. Each row's document is
 * converted from UTF-8, and the result must equal the expected name. An empty result is expected
 * when no definition carries a name, even where the word query, mutation or subscription appears
 * elsewhere.
 */
#include "home/data/tamso_core/GraphqlDocument.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// One row: the document text and the name it must yield, with std::nullopt meaning no name.
struct NameCase
{
    const char *document;
    std::optional<QString> expected;
};

TEST(GraphqlDocumentTest, OperationNameIsThatOfTheFirstNamedOperation)
{
    const NameCase cases[] = {
        {"query GetKepwareDevices { getAllKepwareDevices { deviceId } }", QStringLiteral("GetKepwareDevices")},
        {"mutation UserLogin($input: UserLoginInput!) { userLogin(input: $input) { accessToken } }",
         QStringLiteral("UserLogin")},
        {"subscription Changes { changed }", QStringLiteral("Changes")},
        // Anonymous operations and fragments come first; the named one still counts.
        {"{ a } query($x: Int) { b } fragment F on T { c } mutation Second { d }", QStringLiteral("Second")},
        {"query @cached { a } query Named { b }", QStringLiteral("Named")},
        // Names inside selections, arguments, comments and strings are not definitions.
        {"{ query { mutation Inner } }", std::nullopt},
        {"# query Commented\n{ a(text: \"query Quoted\", block: \"\"\"mutation \\\"\"\" Block\"\"\") }", std::nullopt},
        {"{ a(t: \"} query Fake {\") } query Real { b }", QStringLiteral("Real")},
        {"query($kind: Kind = query) { a }", std::nullopt},
        {"fragment query on Query { a }", std::nullopt},
        {"", std::nullopt},
    };
    // Every row shares this one assertion, so the document is streamed into the failure message to
    // show which row failed.
    for (const NameCase &testCase : cases)
        EXPECT_EQ(graphqlOperationName(QString::fromUtf8(testCase.document)), testCase.expected) << testCase.document;
}

} // namespace
