/*
 * Provides Windows test helpers: a temporary folder and a private registry hive that clean up in
 * their destructors, thin registry and file read/write wrappers, and a runner that starts a child
 * program and captures its output. Both fixtures take their names from uniqueName, which joins the
 * process id with a process-wide counter, so concurrent test processes and repeated fixtures in
 * one process never share a name. Setup failures become std::runtime_error carrying the system's
 * error text, while destructors ignore failures. While a ScratchCurrentUser lives,
 * HKEY_CURRENT_USER is redirected for the whole process, so the registry helpers given that root
 * work inside the scratch key.
 */
#include "WindowsTestSupport.h"

#include <atomic>
#include <stdexcept>
#include <vector>

namespace windows_test {

namespace {

// Atomic so fixtures built on different threads still get distinct serials; the post-increment
// makes the first name end in "-0".
std::atomic<int> nextSerial{0};

std::wstring uniqueName(const wchar_t *stem)
{
    // For example, stem "hive", process 4242 and serial 3 give "hive-4242-3".
    return std::wstring(stem) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(nextSerial++);
}

// Registry calls return their error code rather than setting GetLastError, so the status itself is
// turned into the exception text.
void check(LSTATUS status, const char *what)
{
    if (status != ERROR_SUCCESS)
        throw std::runtime_error(platform::systemErrorText(what, static_cast<DWORD>(status)));
}

const wchar_t *const kScratchParent = L"Software\\TamsoDozi tests";

// Removes `path` and what it holds, without following links: a link (Wine
// makes the Unix home's folders links) is removed, never what it points to.
void removeTree(const std::wstring &path)
{
    // A missing path returns quietly, so repeated or partial cleanup does no harm.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(path.c_str());
        return;
    }
    // Only plain directories are listed; a directory link skips the listing and reaches
    // RemoveDirectoryW, which removes just the link.
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW entry;
        HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = entry.cFileName;
                // Skipping the self and parent entries keeps the recursion from climbing back up
                // or looping forever.
                if (name != L"." && name != L"..")
                    removeTree(path + L"\\" + name);
            } while (FindNextFileW(search, &entry));
            FindClose(search);
        }
    }
    // Runs after the children are gone, because RemoveDirectoryW removes only empty folders;
    // failures are ignored.
    RemoveDirectoryW(path.c_str());
}

} // namespace

TemporaryFolder::TemporaryFolder()
{
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    // GetTempPathW returns the length without the terminator on success, or the size it needs when
    // the buffer is too small, so a value above MAX_PATH means the path did not fit. The path ends
    // in a backslash, so the name is appended directly.
    if (length == 0 || length > MAX_PATH)
        throw std::runtime_error(platform::systemErrorText("GetTempPathW", GetLastError()));
    m_path = std::wstring(temp, length) + uniqueName(L"tamso-tests");
    if (!CreateDirectoryW(m_path.c_str(), nullptr))
        throw std::runtime_error(platform::systemErrorText("CreateDirectoryW", GetLastError()));
}

TemporaryFolder::~TemporaryFolder()
{
    removeTree(m_path);
}

ScratchCurrentUser::ScratchCurrentUser()
    : m_keyPath(std::wstring(kScratchParent) + L"\\" + uniqueName(L"hive"))
{
    check(
        RegCreateKeyExW(HKEY_CURRENT_USER, m_keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr),
        "RegCreateKeyExW");
    // From here on, every HKEY_CURRENT_USER access in this process lands below m_key, including
    // the helpers in this file.
    check(RegOverridePredefKey(HKEY_CURRENT_USER, m_key), "RegOverridePredefKey");
}

ScratchCurrentUser::~ScratchCurrentUser()
{
    // The override is undone first so that the deletes below resolve against the real user hive,
    // not inside the scratch key.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(m_key);
    RegDeleteTreeW(HKEY_CURRENT_USER, m_keyPath.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, kScratchParent); // only when no other test still uses it
}

bool keyExists(HKEY root, const std::wstring &path)
{
    HKEY key = nullptr;
    // Any failure, whether the key is missing or access is denied, reads as absent.
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void setValue(HKEY root, const std::wstring &path, const std::wstring &name, DWORD type, const std::string &bytes)
{
    HKEY key = nullptr;
    check(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr), "RegCreateKeyExW");
    const LSTATUS status = RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE *>(bytes.data()),
                                          static_cast<DWORD>(bytes.size()));
    // Closed before the status is checked so a throw leaves no open key.
    RegCloseKey(key);
    check(status, "RegSetValueExW");
}

void setText(HKEY root, const std::wstring &path, const std::wstring &name, DWORD type, const std::wstring &text)
{
    setValue(root, path, name, type, textBytes(text));
}

RegistryValue readValue(HKEY root, const std::wstring &path, const std::wstring &name)
{
    RegistryValue value;
    DWORD size = 0;
    // The first call passes no buffer and only asks for the size; RRF_NOEXPAND keeps REG_EXPAND_SZ
    // text as stored.
    check(RegGetValueW(root, path.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &value.type, nullptr, &size),
          "RegGetValueW");
    value.bytes.resize(size);
    check(RegGetValueW(root, path.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &value.type, value.bytes.data(),
                       &size),
          "RegGetValueW");
    // The second call can report fewer bytes than the first, so the buffer is trimmed to that.
    value.bytes.resize(size);
    return value;
}

std::string textBytes(const std::wstring &text, bool withTerminator)
{
    // For example, L"ab" with the terminator is 3 characters of 2 bytes each, so 6 bytes.
    const size_t characters = text.size() + (withTerminator ? 1 : 0);
    return std::string(reinterpret_cast<const char *>(text.c_str()), characters * sizeof(wchar_t));
}

std::string readFileBytes(const std::wstring &path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error(platform::systemErrorText("CreateFileW", GetLastError()));
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    // Stops at end of file, where read is 0, or when a read fails, in which case the bytes
    // gathered so far are returned.
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

void writeFileBytes(const std::wstring &path, const std::string &bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error(platform::systemErrorText("CreateFileW", GetLastError()));
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || written != bytes.size())
        throw std::runtime_error("cannot write the test file");
}

std::wstring programFolder()
{
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    const std::wstring path(buffer.data(), length);
    return path.substr(0, path.find_last_of(L'\\'));
}

ProgramRun runProgram(const std::wstring &executable)
{
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0))
        throw std::runtime_error(platform::systemErrorText("CreatePipe", GetLastError()));
    // Only the write end is meant for the child; the read end stays with this process.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + executable + L"\"";
    const BOOL started = CreateProcessW(executable.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    // Saved before CloseHandle, which can overwrite the last error.
    const DWORD startError = GetLastError();
    // This process's copy of the write end must be closed, or ReadFile below would never see end
    // of data after the child exits.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        throw std::runtime_error(platform::systemErrorText("CreateProcessW", startError));
    }

    ProgramRun run;
    run.processId = process.dwProcessId;
    char buffer[4096];
    DWORD read = 0;
    // Reading until end before waiting keeps the child from blocking on a full pipe.
    while (ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0)
        run.output.append(buffer, read);
    CloseHandle(readEnd);
    // Waits at most 60000 ms; on a timeout the handles are still closed before the throw.
    const DWORD waited = WaitForSingleObject(process.hProcess, 60000);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (waited != WAIT_OBJECT_0)
        throw std::runtime_error("the program did not end");
    return run;
}

} // namespace windows_test
