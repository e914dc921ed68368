/*
 * Registers the program for logon start as a text value in the current user's Run key, and checks
 * that value for non-empty text. Administrator status is judged by whether the machine-wide Run
 * key opens with full access. RegistryKey closes each opened key when the function leaves,
 * including on a throw.
 */
#include "platform/windows/WindowsRunAtLogon.h"

#include "platform/windows/WindowsText.h"

#include <stdexcept>
#include <vector>

namespace platform {

namespace {

const wchar_t *const kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t *const kMachineRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t *const kValueName = L"TamsoDozi";

// Closes the key when it goes out of scope.
class RegistryKey
{
public:
    RegistryKey() = default;
    RegistryKey(const RegistryKey &) = delete;
    RegistryKey &operator=(const RegistryKey &) = delete;
    ~RegistryKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    HKEY *out() { return &m_key; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// Windows starts expandable texts from the Run key as well as plain ones.
bool isText(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

} // namespace

bool WindowsRunAtLogon::isRunningAsAdmin()
{
    RegistryKey key;
    // True only when the open with KEY_ALL_ACCESS under HKEY_LOCAL_MACHINE succeeds; the key is
    // closed again at once.
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMachineRunKey, 0, KEY_ALL_ACCESS, key.out()) == ERROR_SUCCESS;
}

bool WindowsRunAtLogon::isRegistered()
{
    RegistryKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, key.out()) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD size = 0;
    // This first query, with no buffer, returns only the value's type and its size in bytes.
    if (RegQueryValueExW(key.get(), kValueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    // Less than one wide character of data means an empty value.
    if (!isText(type) || size < sizeof(wchar_t))
        return false;
    // One extra zeroed element guarantees a terminator when the stored text lacks one; for
    // example, a size of 10 bytes gives 6 elements.
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
    // readSize starts at the earlier size, so a value that grew in between fails the second query
    // and counts as not registered.
    DWORD readSize = size;
    if (RegQueryValueExW(key.get(), kValueName, nullptr, &type, reinterpret_cast<BYTE *>(data.data()), &readSize) !=
            ERROR_SUCCESS ||
        !isText(type))
        return false;
    // The stored text may or may not carry its terminating null.
    return data[0] != L'\0';
}

void WindowsRunAtLogon::registerExecutable(const std::string &executablePath)
{
    const std::wstring path = toWide(executablePath);
    RegistryKey key;
    // A fresh profile may have no Run key yet.
    const LSTATUS opened =
        RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.out(), nullptr);
    if (opened != ERROR_SUCCESS)
        throw std::runtime_error(systemErrorText("RegCreateKeyExW", static_cast<DWORD>(opened)));
    // The size is in bytes and includes the terminating null; for example, a 20-character path
    // gives 42.
    const DWORD size = static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t));
    const LSTATUS written =
        RegSetValueExW(key.get(), kValueName, 0, REG_SZ, reinterpret_cast<const BYTE *>(path.c_str()), size);
    if (written != ERROR_SUCCESS)
        throw std::runtime_error(systemErrorText("RegSetValueExW", static_cast<DWORD>(written)));
}

} // namespace platform
