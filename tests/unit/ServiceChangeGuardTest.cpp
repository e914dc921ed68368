#include "home/logic/bus_cli/ServiceChangeGuard.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

TEST(ServiceChangeGuardTest, OneFlowAtATimeUntilItsPassEnds)
{
    ServiceChangeGuard guard;
    EXPECT_FALSE(guard.isBusy());
    std::optional<ServiceChangeGuard::Pass> first = guard.tryBegin();
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(guard.isBusy());
    EXPECT_FALSE(guard.tryBegin().has_value());

    // Handed on, the pass still holds the services; the emptied one frees nothing.
    {
        ServiceChangeGuard::Pass moved = std::move(*first);
        first.reset();
        EXPECT_TRUE(guard.isBusy());
        EXPECT_FALSE(guard.tryBegin().has_value());
    }
    EXPECT_FALSE(guard.isBusy());

    std::optional<ServiceChangeGuard::Pass> second = guard.tryBegin();
    ASSERT_TRUE(second.has_value());
    // A pass moved over another releases what the other held.
    ServiceChangeGuard other;
    std::optional<ServiceChangeGuard::Pass> elsewhere = other.tryBegin();
    ASSERT_TRUE(elsewhere.has_value());
    *second = std::move(*elsewhere);
    EXPECT_FALSE(guard.isBusy());
    EXPECT_TRUE(other.isBusy());
    second.reset();
    EXPECT_FALSE(other.isBusy());
}

TEST(ServiceChangeGuardTest, APassMayOutliveItsGuard)
{
    auto guard = std::make_unique<ServiceChangeGuard>();
    std::optional<ServiceChangeGuard::Pass> pass = guard->tryBegin();
    ASSERT_TRUE(pass.has_value());
    guard.reset();
    pass.reset(); // AddressSanitizer reports a release into a freed guard
}

} // namespace
