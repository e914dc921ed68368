/*
 * Checks registration of an executable under the current user's Run key. Registering creates the
 * key when it is absent and stores the path as REG_SZ text. A later registration replaces the
 * value without touching other values, and isRegistered accepts only non-empty text values. Each
 * test gets its own ScratchCurrentUser and WindowsRunAtLogon from the fixture.
 */
#include "WindowsTestSupport.h"

#include "platform/windows/WindowsRunAtLogon.h"

namespace {

using namespace windows_test;
using platform::toWide;

const wchar_t *const kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t *const kValueName = L"TamsoDozi";

class WindowsRunAtLogonTest : public ::testing::Test
{
protected:
    // Reads the value again on every call, so each check sees the registry as it is at that
    // moment.
    RegistryValue registration() const { return readValue(HKEY_CURRENT_USER, kRunKey, kValueName); }

    // Declared before runAtLogon, so the scratch hive is constructed first and destroyed last.
    ScratchCurrentUser hive;
    platform::WindowsRunAtLogon runAtLogon;
};

TEST_F(WindowsRunAtLogonTest, RegistersWhenTheRunKeyDoesNotExistYet)
{
    // The key must be absent at the start, so this test really covers creating the Run key.
    ASSERT_FALSE(keyExists(HKEY_CURRENT_USER, kRunKey));
    EXPECT_FALSE(runAtLogon.isRegistered());

    const std::string path = "C:\\Program Files\\TamsoDozi\\tamso_dozi.exe";
    runAtLogon.registerExecutable(path);
    EXPECT_EQ(registration().type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(registration().bytes, textBytes(toWide(path)));
    EXPECT_TRUE(runAtLogon.isRegistered());
}

TEST_F(WindowsRunAtLogonTest, RegistrationReplacesTheValueAndLeavesOthersAlone)
{
    setText(HKEY_CURRENT_USER, kRunKey, L"Other", REG_SZ, L"C:\\other.exe");
    runAtLogon.registerExecutable("C:\\old\\tamso_dozi.exe");

    // A UTF-8 path with non-ASCII characters and spaces, which checks the conversion to the UTF-16
    // text stored in the registry.
    const std::string path = "D:\\Ph\xe1\xba\xa7n m\xe1\xbb\x81m \xe2\x9c\x93\\tamso dozi.exe";
    runAtLogon.registerExecutable(path);
    EXPECT_EQ(registration().type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(registration().bytes, textBytes(toWide(path)));
    // The unrelated "Other" value keeps its exact bytes after both registrations.
    EXPECT_EQ(readValue(HKEY_CURRENT_USER, kRunKey, L"Other").bytes, textBytes(L"C:\\other.exe"));
}

TEST_F(WindowsRunAtLogonTest, OnlyANonEmptyTextCountsAsRegistered)
{
    struct Case
    {
        const char *what;
        DWORD type;
        std::string bytes;
        bool registered;
    };
    // Only REG_SZ or REG_EXPAND_SZ values with at least one character count as registered, even
    // when the terminating null is missing. Empty text, no bytes, a number, binary data and a
    // multi-string list do not count, even when their bytes spell a path.
    const Case cases[] = {
        {"text", REG_SZ, textBytes(L"C:\\elsewhere\\app.exe"), true},
        {"text without its terminating null", REG_SZ, textBytes(L"C:\\app.exe", false), true},
        {"expandable text", REG_EXPAND_SZ, textBytes(L"%ProgramFiles%\\TamsoDozi\\tamso_dozi.exe"), true},
        {"empty text", REG_SZ, textBytes(L""), false},
        {"no bytes at all", REG_SZ, std::string(), false},
        {"number", REG_DWORD, std::string("\x01\x00\x00\x00", 4), false},
        {"binary", REG_BINARY, textBytes(L"C:\\app.exe"), false},
        {"list of texts", REG_MULTI_SZ, textBytes(std::wstring(L"C:\\app.exe\0", 11)), false},
    };
    for (const Case &c : cases) {
        // Every case overwrites the same value, so each check sees only that case's type and
        // bytes.
        setValue(HKEY_CURRENT_USER, kRunKey, kValueName, c.type, c.bytes);
        EXPECT_EQ(runAtLogon.isRegistered(), c.registered) << c.what;
    }
}

} // namespace
