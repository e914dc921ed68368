// The Qt-free start-up items of the desktop host.
#include "WindowsTestSupport.h"

#include "platform/windows/WindowsTitleBarTheme.h"

namespace {

using namespace windows_test;

const wchar_t *const kPersonalizeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

TEST(WindowsHostStartupTest, TitleBarIsDarkOnlyWhenAppsUseTheDarkTheme)
{
    ScratchCurrentUser hive;
    EXPECT_EQ(platform::prefersDarkTitleBar(), std::nullopt) << "no setting";
    EXPECT_FALSE(platform::applyTitleBarTheme(nullptr)) << "no setting changes nothing";

    struct Case
    {
        const char *what;
        DWORD type;
        std::string bytes;
        std::optional<bool> dark;
    };
    const Case cases[] = {
        {"dark", REG_DWORD, std::string("\0\0\0\0", 4), true},
        {"light", REG_DWORD, std::string("\1\0\0\0", 4), false},
        {"any other number", REG_DWORD, std::string("\2\0\0\0", 4), false},
        {"a text", REG_SZ, textBytes(L"0"), std::nullopt},
        {"a wider number", REG_QWORD, std::string(8, '\0'), std::nullopt},
    };
    for (const Case &c : cases) {
        setValue(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme", c.type, c.bytes);
        EXPECT_EQ(platform::prefersDarkTitleBar(), c.dark) << c.what;
    }
}

TEST(WindowsHostStartupTest, ConsoleAttachLeavesRedirectedOutputAlone)
{
    // Started with its output in a pipe and no console to attach to, the
    // windowed program keeps writing into the pipe.
    const ProgramRun run = runProgram(programFolder() + L"\\console_report.exe");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output, "attachment: none\r\n"); // text mode
}

} // namespace
