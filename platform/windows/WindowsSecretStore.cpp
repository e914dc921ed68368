/*
 * Keeps each secret value as a DPAPI-encrypted file named after its key, all in one folder, using
 * the current user's data-protection key. read() maps the key to a path, reads the whole file and
 * decrypts it. write() encrypts first, writes the ciphertext to a pending file beside the target,
 * flushes it and then moves it over the target, retrying while another program holds the target.
 * The small RAII classes close handles, free and wipe DPAPI buffers and remove a leftover pending
 * file on every exit path, exceptions included. deleteAll() removes every plain file in the
 * folder, whatever its suffix.
 */
#include "platform/windows/WindowsSecretStore.h"

#include "platform/windows/WindowsText.h"

#include <shlobj.h>
#include <wincrypt.h>

#include <chrono>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace platform {

namespace {

using namespace std::chrono_literals;

// Value files are "<hex key>.dat"; the pending file appends ".tmp" to the full value path, giving
// "<hex key>.dat.tmp".
const wchar_t *const kValueSuffix = L".dat";
const wchar_t *const kPendingSuffix = L".tmp";

// Closes the handle when it goes out of scope.
class FileHandle
{
public:
    // Takes ownership of a handle returned by CreateFileW. INVALID_HANDLE_VALUE, which CreateFileW
    // returns on failure, marks it empty, and then nothing is closed.
    explicit FileHandle(HANDLE handle)
        : m_handle(handle)
    {}
    // Copying is deleted so the same handle is never closed twice.
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    ~FileHandle()
    {
        if (valid())
            CloseHandle(m_handle);
    }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// A DPAPI output blob, released (and wiped when it held plain text) on scope exit.
class ProtectedBlob
{
public:
    // wipe is true only for plain text coming out of CryptUnprotectData; ciphertext from
    // CryptProtectData is freed without zeroing.
    explicit ProtectedBlob(bool wipe)
        : m_wipe(wipe)
    {}
    ProtectedBlob(const ProtectedBlob &) = delete;
    ProtectedBlob &operator=(const ProtectedBlob &) = delete;
    ~ProtectedBlob()
    {
        if (!blob.pbData)
            return;
        if (m_wipe)
            SecureZeroMemory(blob.pbData, blob.cbData);
        LocalFree(blob.pbData);
    }
    // Filled in by the DPAPI call. A null pbData means the call failed or never ran, and the
    // destructor then does nothing.
    DATA_BLOB blob{0, nullptr};

private:
    bool m_wipe;
};

// The new content of a value file, written beside it; removed again unless it
// has been moved into place.
class PendingFile
{
public:
    explicit PendingFile(std::wstring path)
        : m_path(std::move(path))
    {}
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;
    ~PendingFile()
    {
        // If writing or moving throws, this deletes the half-written pending file so no ".tmp" is
        // left behind; after markMoved() the delete is skipped.
        if (!m_moved)
            DeleteFileW(m_path.c_str());
    }
    const std::wstring &path() const { return m_path; }
    void markMoved() { m_moved = true; }

private:
    std::wstring m_path;
    bool m_moved = false;
};

// Ends a directory search when it goes out of scope.
class DirectorySearch
{
public:
    // FindFirstFileW fills entry with the first match. On failure the handle is
    // INVALID_HANDLE_VALUE, and GetLastError() still holds the reason, so the caller must read it
    // right after construction.
    DirectorySearch(const std::wstring &pattern, WIN32_FIND_DATAW &entry)
        : m_handle(FindFirstFileW(pattern.c_str(), &entry))
    {}
    DirectorySearch(const DirectorySearch &) = delete;
    DirectorySearch &operator=(const DirectorySearch &) = delete;
    ~DirectorySearch()
    {
        if (valid())
            FindClose(m_handle);
    }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// Another program (a virus scanner, the search indexer, a reader of the store)
// may hold a value file open for a moment, and replacing it fails until it
// lets go. The replace is tried again after each of these pauses.
constexpr std::chrono::milliseconds kReplacePauses[] = {10ms, 20ms, 40ms, 80ms, 160ms};

// These three codes are how a replace fails while another program has the file open; any other
// error counts as final.
bool isInUse(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Wraps the string's bytes without copying them, so bytes must outlive every use of the blob. The
// DWORD size caps a value at 4 GiB minus one.
DATA_BLOB inputBlob(const std::string &bytes)
{
    if (bytes.size() > std::numeric_limits<DWORD>::max())
        throw std::runtime_error("Value too large to store");
    DATA_BLOB blob;
    blob.cbData = static_cast<DWORD>(bytes.size());
    blob.pbData = reinterpret_cast<BYTE *>(const_cast<char *>(bytes.data()));
    return blob;
}

// Two lowercase hex digits per byte, high nibble first: key "ab" (bytes 0x61, 0x62) becomes
// "6162". An empty key gives an empty name, so its file is just ".dat".
std::wstring hexName(const std::string &key)
{
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring name;
    for (const unsigned char byte : key) {
        name += digits[byte >> 4];
        name += digits[byte & 0x0f];
    }
    return name;
}

// missing reports a file or folder that does not exist, which read() turns into "no value"; every
// other open failure throws.
std::string readWholeFile(const std::wstring &path, bool &missing)
{
    // FILE_SHARE_READ lets other readers open the file at the same time, but the open fails while
    // someone holds it for writing.
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        if (missing)
            return {};
        throw std::runtime_error(systemErrorText("CreateFileW", error));
    }
    missing = false;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size))
        throw std::runtime_error(systemErrorText("GetFileSizeEx", GetLastError()));
    // The same DWORD limit that inputBlob applies later when the bytes are handed to DPAPI.
    if (size.QuadPart > std::numeric_limits<DWORD>::max())
        throw std::runtime_error("Stored value too large");
    // Read to the end rather than trust the size: a read may return less.
    std::string bytes;
    bytes.reserve(static_cast<size_t>(size.QuadPart));
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
            throw std::runtime_error(systemErrorText("ReadFile", GetLastError()));
        if (read == 0)
            return bytes;
        // Checked again while reading because the file may have grown after its size was taken.
        if (bytes.size() + read > std::numeric_limits<DWORD>::max())
            throw std::runtime_error("Stored value too large");
        bytes.append(buffer.data(), read);
    }
}

void writeWholeFile(const std::wstring &path, const BYTE *data, DWORD size)
{
    // CREATE_ALWAYS truncates any earlier pending file, and share mode 0 keeps every other program
    // out while it is written.
    FileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        throw std::runtime_error(systemErrorText("CreateFileW", GetLastError()));
    DWORD done = 0;
    while (done < size) {
        DWORD written = 0;
        if (!WriteFile(file.get(), data + done, size - done, &written, nullptr))
            throw std::runtime_error(systemErrorText("WriteFile", GetLastError()));
        // Without this check, a WriteFile that succeeds with zero bytes would loop forever.
        if (written == 0)
            throw std::runtime_error("WriteFile failed: nothing was written");
        done += written;
    }
    // Flushing before the move means the file renamed into place already has its content on disk.
    if (!FlushFileBuffers(file.get()))
        throw std::runtime_error(systemErrorText("FlushFileBuffers", GetLastError()));
}

void ensureFolder(const std::wstring &folder)
{
    const int result = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    // Creates the folder and any missing parents. An existing folder is accepted, so repeated
    // writes do not fail.
    if (result != ERROR_SUCCESS && result != ERROR_ALREADY_EXISTS && result != ERROR_FILE_EXISTS)
        throw std::runtime_error(systemErrorText("SHCreateDirectoryExW", static_cast<DWORD>(result)));
}

} // namespace

// The folder path is converted from UTF-8 once, here; toWide throws on invalid UTF-8. pause
// defaults to sleepFor and can be swapped, for example to run the retries without waiting.
WindowsSecretStore::WindowsSecretStore(std::string storeFolder, Pause pause)
    : m_folder(toWide(storeFolder))
    , m_pause(std::move(pause))
{}

void WindowsSecretStore::sleepFor(std::chrono::milliseconds period)
{
    // Blocks the calling thread for the whole period.
    Sleep(static_cast<DWORD>(period.count()));
}

std::wstring WindowsSecretStore::valuePath(const std::string &key) const
{
    // Example: folder C:\Store and key "ab" give C:\Store\6162.dat.
    return m_folder + L"\\" + hexName(key) + kValueSuffix;
}

std::optional<std::string> WindowsSecretStore::read(const std::string &key)
{
    bool missing = false;
    const std::string encrypted = readWholeFile(valuePath(key), missing);
    // A missing file means the key was never written or was deleted, which is not an error.
    if (missing)
        return std::nullopt;

    DATA_BLOB input = inputBlob(encrypted);
    // wipe is on because this output is the secret in plain text.
    ProtectedBlob plain(true);
    // There is no entropy and the UI is forbidden, so decryption needs only the same user account
    // and never prompts. A file that cannot be decrypted is reported as SecretStoreCorrupted
    // rather than as a plain runtime_error.
    if (!CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &plain.blob))
        throw SecretStoreCorrupted("Cannot decrypt the stored value: " +
                                   systemErrorText("CryptUnprotectData", GetLastError()));
    // Handled before the copy so a zero-length result never reads pbData.
    if (plain.blob.cbData == 0)
        return std::string();
    return std::string(reinterpret_cast<const char *>(plain.blob.pbData), plain.blob.cbData);
}

void WindowsSecretStore::write(const std::string &key, const std::string &value)
{
    DATA_BLOB input = inputBlob(value);
    ProtectedBlob encrypted(false);
    // The description string is stored in the blob next to the ciphertext and plays no part in
    // decryption.
    if (!CryptProtectData(&input, L"TamsoDozi", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &encrypted.blob))
        throw std::runtime_error(systemErrorText("CryptProtectData", GetLastError()));

    // The folder is created only on write, so reading a store that was never written finds nothing
    // instead of failing.
    ensureFolder(m_folder);
    const std::wstring target = valuePath(key);
    // The pending file sits beside the target, in the same folder, so MoveFileExW can replace the
    // target with a rename.
    PendingFile pending(target + kPendingSuffix);
    writeWholeFile(pending.path(), encrypted.blob.pbData, encrypted.blob.cbData);
    replace(pending.path(), target);
    // Runs only after replace() has returned. If replace() throws, the pending file is deleted and
    // the old value stays as it was.
    pending.markMoved();
}

void WindowsSecretStore::replace(const std::wstring &source, const std::wstring &target) const
{
    // Up to six attempts: the first, then one after each of the five pauses. Total waiting is
    // 10+20+40+80+160 = 310 ms.
    for (size_t attempt = 0;; ++attempt) {
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return;
        const DWORD error = GetLastError();
        // When attempt equals the array size (5), a sixth in-use failure throws. Errors other than
        // in-use throw at once, without any pause.
        if (!isInUse(error) || attempt == std::size(kReplacePauses))
            throw std::runtime_error(systemErrorText("MoveFileExW", error));
        m_pause(kReplacePauses[attempt]);
    }
}

// Returns nothing on every path that does not throw. A missing folder counts as already empty.
std::optional<std::string> WindowsSecretStore::deleteAll()
{
    WIN32_FIND_DATAW entry;
    std::vector<std::wstring> files;
    {
        // The search lives in its own block so its handle is closed before any file is deleted.
        DirectorySearch search(m_folder + L"\\*", entry);
        if (!search.valid()) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                return std::nullopt;
            throw std::runtime_error(systemErrorText("FindFirstFileW", error));
        }
        do {
            // Skips directories, including the "." and ".." entries. Every other file goes,
            // whether it is a value, a pending file or anything else in the folder.
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                files.emplace_back(entry.cFileName);
        } while (FindNextFileW(search.get(), &entry));
        // The loop ends when FindNextFileW fails, and only ERROR_NO_MORE_FILES means the listing
        // is complete.
        const DWORD endError = GetLastError();
        if (endError != ERROR_NO_MORE_FILES)
            throw std::runtime_error(systemErrorText("FindNextFileW", endError));
    }

    for (const std::wstring &name : files) {
        const std::wstring path = m_folder + L"\\" + name;
        if (DeleteFileW(path.c_str()))
            continue;
        const DWORD error = GetLastError();
        // A file that vanished after the listing, for example because another process removed it,
        // is already gone and is not an error.
        if (error != ERROR_FILE_NOT_FOUND)
            throw std::runtime_error(systemErrorText("DeleteFileW", error));
    }
    // Each value is a file of its own: an unreadable one is simply removed.
    return std::nullopt;
}

} // namespace platform
