/*
 * Checks that matchKepwareDeviceId accepts only a whole id made of a group of 1 to 8 characters,
 * one dot and exactly two ASCII digits, and gives back the group and the position as a number. It
 * also checks that hasDevicePosition holds only for positions 01 to 20, while 00, 21 and 99 still
 * match.
 */
#include "home/data/kepware/KepwareDeviceIdPattern.h"

#include <gtest/gtest.h>

namespace {

TEST(KepwareDeviceIdPatternTest, GroupAndPositionOfWholeIdsOnly)
{
    struct Case
    {
        const char *id;
        // nullopt means the id must not match at all; otherwise it holds the expected group and
        // position.
        std::optional<std::pair<const char *, int>> parts;
        // Defaults to false, so the cases for positions 00, 21 and 99 leave it out.
        bool devicePosition = false;
    };
    const std::vector<Case> cases{
        {"T000.07", std::pair{"T000", 7}, true},
        {"T000.20", std::pair{"T000", 20}, true},
        {"Others.01", std::pair{"Others", 1}, true},
        {"12345678.01", std::pair{"12345678", 1}, true},
        {"T000.00", std::pair{"T000", 0}},
        {"T000.21", std::pair{"T000", 21}},
        {"P.99", std::pair{"P", 99}},
        {"T000.7", std::nullopt},
        {"P.5x", std::nullopt},
        {"ABCDEFGHI.01", std::nullopt},
        {"A.B.01", std::nullopt},
        {".01", std::nullopt},
        {"XYZ", std::nullopt},
        {"T000.07\n", std::nullopt},
        {"T000.0\u0663", std::nullopt},
    };
    for (const Case &testCase : cases) {
        const std::optional<KepwareDeviceIdParts> parts = matchKepwareDeviceId(QString::fromUtf8(testCase.id));
        // ASSERT stops this test before `parts` is dereferenced when a match was expected but is
        // missing.
        ASSERT_EQ(parts.has_value(), testCase.parts.has_value()) << testCase.id;
        if (!parts)
            continue;
        EXPECT_EQ(parts->group, QString::fromUtf8(testCase.parts->first)) << testCase.id;
        EXPECT_EQ(parts->position, testCase.parts->second) << testCase.id;
        EXPECT_EQ(parts->hasDevicePosition(), testCase.devicePosition) << testCase.id;
    }
}

} // namespace
