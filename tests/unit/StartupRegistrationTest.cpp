/*
 * Tests StartupRegistration against fake run-at-logon and process-info services, reading its log
 * lines back from the fixture's log file. Registration requires administrator rights. It writes
 * the running program's path only when no path, or an empty one, is registered. An existing entry
 * is kept even when it points elsewhere, and a refused write is logged with its reason. With null
 * services, both queries report false.
 */
#include "common/StartupRegistration.h"
#include "common/AppLogger.h"
#include "support/LogFileFixture.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using test_support::runTask;

namespace {

class StartupRegistrationTest : public test_support::LogFileFixture
{
protected:
    test_support::FakeRunAtLogon runAtLogon;
    test_support::FakeProcessInfo processInfo;
};

TEST_F(StartupRegistrationTest, RegistersOnlyWithAdministratorRightsAndOnlyWhenMissing)
{
    struct Case
    {
        const char *name;
        bool admin;
        std::optional<std::string> existing;
        std::optional<std::string> failure;
        std::optional<std::string> registeredAfter;
        QStringList lines;
    };
    // An empty registered path counts as missing and is replaced by the path the fake process info
    // gives.
    const Case cases[] = {
        {"not administrator",
         false,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {QStringLiteral("Ứng dụng cần quyền Administrator để thêm vào startup")}},
        {"already registered elsewhere",
         true,
         std::string("C:\\old\\tamso_dozi.exe"),
         std::nullopt,
         std::string("C:\\old\\tamso_dozi.exe"),
         {QStringLiteral("Ứng dụng đang chạy với quyền Administrator"),
          QStringLiteral("Ứng dụng đã có trong startup")}},
        {"missing",
         true,
         std::nullopt,
         std::nullopt,
         std::string("/opt/tamso/tamso_dozi"),
         {QStringLiteral("Ứng dụng đang chạy với quyền Administrator"),
          QStringLiteral("App added to startup: /opt/tamso/tamso_dozi"),
          QStringLiteral("Đã thêm ứng dụng vào startup thành công")}},
        {"empty",
         true,
         std::string(),
         std::nullopt,
         std::string("/opt/tamso/tamso_dozi"),
         {QStringLiteral("Ứng dụng đang chạy với quyền Administrator"),
          QStringLiteral("App added to startup: /opt/tamso/tamso_dozi"),
          QStringLiteral("Đã thêm ứng dụng vào startup thành công")}},
        {"write refused",
         true,
         std::nullopt,
         std::string("access denied"),
         std::nullopt,
         {QStringLiteral("Ứng dụng đang chạy với quyền Administrator"),
          QStringLiteral("Error adding app to startup: access denied"),
          QStringLiteral("Không thể thêm ứng dụng vào startup")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Truncating the log keeps each case's lines apart from the previous case.
        QFile::resize(logPath(), 0);
        runAtLogon.admin = c.admin;
        runAtLogon.registeredPath = c.existing;
        runAtLogon.registerFailure = c.failure;

        // A new registration object is built for each case, so only the fake's fields carry over
        // between cases.
        runTask(StartupRegistration(&runAtLogon, &processInfo, logger).registerAtLogon());

        EXPECT_EQ(loggedMessages(), c.lines);
        EXPECT_EQ(runAtLogon.registeredPath, c.registeredAfter);
    }
}

TEST_F(StartupRegistrationTest, EnableStartupRefusesWithoutAdministratorRights)
{
    StartupRegistration registration(&runAtLogon, &processInfo, logger);
    // The fake starts without administrator rights, so enabling is refused and nothing is
    // registered.
    EXPECT_FALSE(registration.isRunningAsAdmin());
    EXPECT_FALSE(runTask(registration.enableStartup()));
    EXPECT_EQ(loggedMessages(), QStringList{QStringLiteral("Ứng dụng cần quyền Administrator để thêm vào startup")});
    EXPECT_FALSE(runAtLogon.registeredPath.has_value());

    runAtLogon.admin = true;
    // Granting rights on the same fake lets the same object register, after which the app reads as
    // present in startup.
    EXPECT_TRUE(runTask(registration.enableStartup()));
    EXPECT_TRUE(registration.isAppInStartup());
}

TEST_F(StartupRegistrationTest, WithoutPlatformServicesNothingIsRegistered)
{
    StartupRegistration registration(nullptr, nullptr, logger);
    EXPECT_FALSE(registration.isRunningAsAdmin());
    EXPECT_FALSE(registration.isAppInStartup());
}

} // namespace
