#include "home/logic/support/SecretRedaction.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(SecretRedactionTest, TomlValuesOfSecretNamesAreHiddenInEveryFormAndNothingElseChanges)
{
    struct Case
    {
        QString line;
        QString shown;
        QString secret; // empty: nothing hidden
    };
    const QList<Case> cases{
        {QStringLiteral("password = \"a b#c\""), QStringLiteral("password = \"<hidden>\""), QStringLiteral("a b#c")},
        {QStringLiteral("  dbPassword='single'"), QStringLiteral("  dbPassword=\"<hidden>\""),
         QStringLiteral("single")},
        {QStringLiteral("ota.access_token = \"t-1\" # issued"), QStringLiteral("ota.access_token = \"<hidden>\""),
         QStringLiteral("t-1")},
        {QStringLiteral("\"api-key\" = 1234567\r"), QStringLiteral("\"api-key\" = \"<hidden>\"\r"), QStringLiteral("1234567")},
        {QStringLiteral("port = 5550"), QStringLiteral("port = 5550"), QString()},
        {QStringLiteral("app_url = \"https://h/token\""), QStringLiteral("app_url = \"https://h/token\""), QString()},
        {QStringLiteral("[secrets]"), QStringLiteral("[secrets]"), QString()},
    };
    for (const Case &testCase : cases) {
        QStringList found;
        EXPECT_EQ(SecretRedaction::redactedToml(testCase.line, found), testCase.shown) << testCase.line.toStdString();
        EXPECT_EQ(found, testCase.secret.isEmpty() ? QStringList() : QStringList{testCase.secret})
            << testCase.line.toStdString();
    }
}

TEST(SecretRedactionTest, KnownValuesAreTakenOutOfAnyTextLongestFirst)
{
    const QString text = QStringLiteral("sent Db#Cedar-4411 and Db#Cedar-4411-old, port 0 on");
    EXPECT_EQ(SecretRedaction::withoutSecretValues(text, {QStringLiteral("Db#Cedar-4411"),
                                                          QStringLiteral("Db#Cedar-4411-old"), QStringLiteral("on")}),
              QStringLiteral("sent <hidden> and <hidden>, port 0 on"));
}

} // namespace
