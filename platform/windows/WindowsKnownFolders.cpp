/*
 * Resolves the current user's shell folders through SHGetKnownFolderPath and converts them to
 * UTF-8, appending the program's own subfolder for the two application folders.
 */
#include "platform/windows/WindowsKnownFolders.h"

#include "platform/windows/WindowsText.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <stdexcept>

namespace platform {

namespace {

std::string knownFolder(REFKNOWNFOLDERID id, DWORD flags)
{
    PWSTR path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, flags, nullptr, &path);
    if (FAILED(result)) {
        // The caller must free the buffer whether or not the call succeeded; CoTaskMemFree does
        // nothing for null.
        CoTaskMemFree(path);
        throw std::runtime_error(systemErrorText("SHGetKnownFolderPath", static_cast<DWORD>(result)));
    }
    const std::wstring folder(path);
    CoTaskMemFree(path);
    return toUtf8(folder);
}

} // namespace

std::string WindowsKnownFolders::documentsFolder()
{
    return knownFolder(FOLDERID_Documents, KF_FLAG_CREATE);
}

std::string WindowsKnownFolders::applicationCacheFolder()
{
    // With flags 0 the base folder is not created, and the appended subfolder is only named here,
    // never created.
    return knownFolder(FOLDERID_LocalAppData, 0) + "\\TamsoDozi";
}

std::string WindowsKnownFolders::applicationSupportFolder()
{
    return knownFolder(FOLDERID_RoamingAppData, 0) + "\\TamsoDozi";
}

} // namespace platform
