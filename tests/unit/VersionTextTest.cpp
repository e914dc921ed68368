#include "home/data/bus_cli/VersionText.h"
#include "home/data/bus_cli/BusCliRepo.h"

#include "common/AppException.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionTextTest, VPrefixIsTrimmedAddedOrRemovedOnce)
{
    const struct
    {
        QString text;
        QString without;
        QString with;
    } cases[] = {
        {QStringLiteral("1.2.3"), QStringLiteral("1.2.3"), QStringLiteral("v1.2.3")},
        {QStringLiteral("v1.2.3"), QStringLiteral("1.2.3"), QStringLiteral("v1.2.3")},
        {QStringLiteral("  V 1.2.3  "), QStringLiteral("1.2.3"), QStringLiteral("v1.2.3")},
        {QStringLiteral("vv1.2.3"), QStringLiteral("v1.2.3"), QStringLiteral("vv1.2.3")},
        {QString(), QString(), QString()},
        {QStringLiteral("   "), QString(), QString()},
        {QStringLiteral("v"), QString(), QString()},
    };
    for (const auto &testCase : cases) {
        EXPECT_EQ(versionStringWithoutVPrefix(testCase.text), testCase.without) << testCase.text.toStdString();
        EXPECT_EQ(versionStringWithVPrefix(testCase.text), testCase.with) << testCase.text.toStdString();
    }
}

TEST(VersionTextTest, NormalisingKeepsThreeWholeNumbers)
{
    const struct
    {
        QString text;
        QString normalized;
    } cases[] = {
        {QStringLiteral("1.2.3"), QStringLiteral("1.2.3")},
        {QStringLiteral("V2.3.4.5"), QStringLiteral("2.3.4")},
        {QStringLiteral("v1.2"), QStringLiteral("1.2.0")},
        {QStringLiteral("1.0.3-beta.2"), QStringLiteral("1.0.3")},
        {QString(), QStringLiteral("0.0.0")},
        {QStringLiteral("x.7.rc1"), QStringLiteral("0.7.0")},
        {QStringLiteral("01.002.0003"), QStringLiteral("1.2.3")},
    };
    for (const auto &testCase : cases) {
        EXPECT_EQ(normalizeSemverThree(testCase.text), testCase.normalized) << testCase.text.toStdString();
        EXPECT_EQ(BusCliRepo::normalizeSemverThree(testCase.text), testCase.normalized);
    }
}

TEST(VersionTextTest, ComparingReadsNumbersNotText)
{
    const struct
    {
        QString a;
        QString b;
        bool bIsNewer;
    } cases[] = {
        {QStringLiteral("1.0.1"), QStringLiteral("1.0.1"), false},
        {QStringLiteral("1.0.1"), QStringLiteral("1.0.10"), true},
        {QStringLiteral("1.0.10"), QStringLiteral("1.0.9"), false},
        {QStringLiteral("1.9.9"), QStringLiteral("2.0.0"), true},
        {QStringLiteral("2.0.0"), QStringLiteral("1.99.99"), false},
        {QStringLiteral("0.5.5"), QStringLiteral("1.0.1"), true},
    };
    for (const auto &testCase : cases) {
        EXPECT_EQ(BusCliRepo::compareVersion(testCase.a, testCase.b), testCase.bIsNewer)
            << testCase.a.toStdString() << " / " << testCase.b.toStdString();
    }
}

TEST(VersionTextTest, ComparingAnythingButThreeNumbersFails)
{
    const struct
    {
        QString a;
        QString b;
    } cases[] = {
        {QStringLiteral("1.0"), QStringLiteral("1.0.1")},
        {QStringLiteral("1.0.1"), QStringLiteral("1.0.1.2")},
        {QStringLiteral("v1.0.1"), QStringLiteral("1.0.1")},
        {QStringLiteral("1.0.x"), QStringLiteral("1.0.1")},
    };
    for (const auto &testCase : cases) {
        try {
            BusCliRepo::compareVersion(testCase.a, testCase.b);
            ADD_FAILURE() << "no failure for " << testCase.a.toStdString();
        } catch (const AppException &error) {
            EXPECT_EQ(error.text(), QStringLiteral("Error comparing versions: Invalid version format: %1 or %2")
                                        .arg(testCase.a, testCase.b));
        }
    }
}

TEST(VersionTextTest, AlreadyLatestIsRecognisedInAnyLetterCase)
{
    const struct
    {
        QString text;
        bool alreadyLatest;
    } cases[] = {
        {QStringLiteral("Excuted x catch error: tamso-core is ALREADY LATEST version (1.1.1)"), true},
        {QStringLiteral("You have the Latest"), true},
        {QStringLiteral("package is Up-To-Date"), true},
        {QStringLiteral("everything up to date"), true},
        {QStringLiteral("No Update found"), true},
        {QStringLiteral("Excuted x catch error: connection refused"), false},
    };
    for (const auto &testCase : cases) {
        EXPECT_EQ(BusCliRepo::isTamsoCliUpdateAlreadyLatestError(TextFailure(testCase.text)), testCase.alreadyLatest)
            << testCase.text.toStdString();
    }
}

} // namespace
