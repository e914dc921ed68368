#pragma once

#include "platform/windows/WindowsText.h"
#include "support/ErrorOf.h"

#include <gtest/gtest.h>

#include <string>

namespace windows_test {

// A fresh folder under the user's temporary folder, removed with everything in
// it when the object goes.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

    const std::wstring &path() const { return m_path; }
    std::wstring file(const std::wstring &name) const { return m_path + L"\\" + name; }

private:
    std::wstring m_path;
};

// Points HKEY_CURRENT_USER of this process at an empty key of its own while it
// lives, so tests change no real settings and start from a hive in which
// nothing exists yet. The key is deleted afterwards.
class ScratchCurrentUser
{
public:
    ScratchCurrentUser();
    ~ScratchCurrentUser();
    ScratchCurrentUser(const ScratchCurrentUser &) = delete;
    ScratchCurrentUser &operator=(const ScratchCurrentUser &) = delete;

private:
    std::wstring m_keyPath;
    HKEY m_key = nullptr;
};

// Registry access for checks and set-ups, in-process (the reg tool prints
// non-ASCII text as "?").
bool keyExists(HKEY root, const std::wstring &path);
void setValue(HKEY root, const std::wstring &path, const std::wstring &name, DWORD type, const std::string &bytes);
void setText(HKEY root, const std::wstring &path, const std::wstring &name, DWORD type, const std::wstring &text);
struct RegistryValue
{
    DWORD type = REG_NONE;
    std::string bytes;
};
RegistryValue readValue(HKEY root, const std::wstring &path, const std::wstring &name);
// The UTF-16 text stored with a terminating null, as raw value bytes.
std::string textBytes(const std::wstring &text, bool withTerminator = true);

std::string readFileBytes(const std::wstring &path);
void writeFileBytes(const std::wstring &path, const std::string &bytes);

// The folder of the running test program, where the helper programs are.
std::wstring programFolder();

struct ProgramRun
{
    DWORD exitCode = 0;
    DWORD processId = 0;
    std::string output;
};
// Starts `executable` without arguments, collects its standard output and
// waits (at most a minute) for it to end.
ProgramRun runProgram(const std::wstring &executable);

using test_support::corruptionOf;
using test_support::errorOf;

} // namespace windows_test
