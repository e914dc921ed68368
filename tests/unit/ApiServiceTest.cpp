/*
 * Checks ApiService: getVersion gives the same fixed pair of versions on repeated calls, and
 * initialize succeeds once, then throws std::logic_error on a second call while the service stays
 * initialized.
 */
#include "home/data/services/ApiService.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <stdexcept>

using test_support::runTask;

TEST(ApiServiceTest, GivesTheFixedVersionsEveryTime)
{
    ApiService service;
    // Two rounds show that the result does not change between calls.
    for (int call = 0; call < 2; ++call) {
        const VersionResponse versions = runTask(service.getVersion());
        EXPECT_EQ(versions.tamsoCliVersion, QStringLiteral("0.5.5"));
        EXPECT_EQ(versions.tamsoCoreVersion, QStringLiteral("1.1.1"));
        EXPECT_EQ(versions.toString(),
                  QStringLiteral("VersionResponse{tamsoCliVersion: 0.5.5, tamsoCoreVersion: 1.1.1}"));
    }
}

TEST(ApiServiceTest, ASecondInitializeFails)
{
    ApiService service;
    EXPECT_NO_THROW(service.initialize());
    EXPECT_THROW(service.initialize(), std::logic_error);
    EXPECT_TRUE(service.isInitialized());
}
