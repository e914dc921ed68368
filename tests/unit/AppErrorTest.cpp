/*
 * Checks AppError's JSON and text forms, its equality and hash, and how the success and failure
 * kinds of ResState carry data or an error.
 */
#include "common/AppError.h"
#include "common/ResState.h"

#include <gtest/gtest.h>

#include <QVariantMap>

namespace {

TEST(AppErrorTest, WritesAnEmptyDetailsListWhenThereAreNone)
{
    const AppError error{0, std::nullopt, QStringLiteral("boom")};
    // Absent details are written as an empty array, and the keys come out in the order code,
    // details, message.
    EXPECT_EQ(error.toJson().dump(), R"({"code":0,"details":[],"message":"boom"})");

    const AppError detailed{401, nlohmann::ordered_json::array({"x"}), QStringLiteral("auth")};
    EXPECT_EQ(detailed.toJson().dump(), R"({"code":401,"details":["x"],"message":"auth"})");
}

TEST(AppErrorTest, TextFormEqualityAndHash)
{
    const AppError error{401, std::nullopt, QStringLiteral("authentication required")};
    EXPECT_EQ(error.toString(), QStringLiteral("Error code: 401 || Message: authentication required"));

    const AppError same{401, std::nullopt, QStringLiteral("authentication required")};
    EXPECT_EQ(error, same);
    EXPECT_EQ(qHash(error), qHash(same));
    // Equality takes code and details into account: a different code, or an empty details array
    // instead of none, makes two errors differ.
    EXPECT_NE(error, (AppError{0, std::nullopt, QStringLiteral("authentication required")}));
    EXPECT_NE(error, (AppError{401, nlohmann::ordered_json::array(), QStringLiteral("authentication required")}));
}

TEST(ResStateTest, KindsCarryTheirOwnField)
{
    const auto saved = ResSuccess<QVariantMap>(QVariantMap{});
    EXPECT_TRUE(saved.isSuccess());
    ASSERT_TRUE(saved.data().has_value());
    EXPECT_TRUE(saved.data()->isEmpty());

    // A success may carry no data and a failure no error; each kind fills only its own field, so a
    // failure's data stays empty.
    const auto nothingStored = ResSuccess<int>();
    EXPECT_TRUE(nothingStored.isSuccess());
    EXPECT_FALSE(nothingStored.data().has_value());

    const auto saveFailed = ResFailed<QVariantMap>();
    EXPECT_TRUE(saveFailed.isFailed());
    EXPECT_FALSE(saveFailed.error().has_value());

    const auto failed = ResFailed<int>(AppError{0, std::nullopt, QStringLiteral("m")});
    EXPECT_EQ(failed.kind(), ResState<int>::Kind::Failed);
    EXPECT_EQ(failed.error()->message, QStringLiteral("m"));
    EXPECT_FALSE(failed.data().has_value());
}

} // namespace
