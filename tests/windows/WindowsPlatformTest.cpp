/*
 * Checks that createWindowsPlatformServices fills all four service slots with the Windows
 * implementations. Each slot is tested with dynamic_cast, which gives null when the slot is empty
 * or holds another type.
 */
#include "WindowsTestSupport.h"

#include "platform/windows/WindowsKnownFolders.h"
#include "platform/windows/WindowsPlatform.h"
#include "platform/windows/WindowsProcessInfo.h"
#include "platform/windows/WindowsRunAtLogon.h"
#include "platform/windows/WindowsSecretStore.h"

namespace {

TEST(WindowsPlatformTest, FactoryWiresTheWindowsFacilities)
{
    const auto services = platform::createWindowsPlatformServices();
    EXPECT_NE(dynamic_cast<platform::WindowsKnownFolders *>(services->knownFolders.get()), nullptr);
    EXPECT_NE(dynamic_cast<platform::WindowsProcessInfo *>(services->processInfo.get()), nullptr);
    EXPECT_NE(dynamic_cast<platform::WindowsRunAtLogon *>(services->runAtLogon.get()), nullptr);
    EXPECT_NE(dynamic_cast<platform::WindowsSecretStore *>(services->secretStore.get()), nullptr);
}

} // namespace
