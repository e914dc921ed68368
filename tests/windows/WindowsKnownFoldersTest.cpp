/*
 * Checks that the known-folder lookups resolve inside the current user's profile and environment.
 * The documents folder must lie below USERPROFILE and exist. The cache and support folders are
 * fixed subfolders of LOCALAPPDATA and APPDATA. A second test sets the user shell-folder registry
 * value under ScratchCurrentUser and expects the documents folder to come back in UTF-8 even when
 * its name is not ASCII.
 */
#include "WindowsTestSupport.h"

#include "platform/windows/WindowsKnownFolders.h"

#include <cstdlib>

namespace {

using namespace windows_test;
using platform::toUtf8;
using platform::toWide;

const wchar_t *const kUserShellFolders = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

std::string environmentVariable(const wchar_t *name)
{
    // _wgetenv returns null for an unset variable, which this turns into an empty string.
    const wchar_t *value = _wgetenv(name);
    return value ? toUtf8(value) : std::string();
}

bool isFolder(const std::string &path)
{
    const DWORD attributes = GetFileAttributesW(toWide(path).c_str());
    // False both for a missing path and for a path that names a file.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(WindowsKnownFoldersTest, FoldersBelongToTheCurrentUser)
{
    platform::WindowsKnownFolders folders;
    const std::string profile = environmentVariable(L"USERPROFILE");
    ASSERT_FALSE(profile.empty());

    const std::string documents = folders.documentsFolder();
    // rfind starting at position 0 only tests for a prefix, so the documents path must begin with
    // the profile path followed by a backslash.
    EXPECT_EQ(documents.rfind(profile + "\\", 0), 0u) << documents;
    EXPECT_TRUE(isFolder(documents)) << documents;
    EXPECT_EQ(folders.applicationCacheFolder(), environmentVariable(L"LOCALAPPDATA") + "\\TamsoDozi");
    EXPECT_EQ(folders.applicationSupportFolder(), environmentVariable(L"APPDATA") + "\\TamsoDozi");
}

TEST(WindowsKnownFoldersTest, DocumentsFolderWithNonAsciiNameIsReported)
{
    TemporaryFolder temp;
    ScratchCurrentUser hive;
    // Made beforehand: Wine would make a missing Documents folder as a link to
    // the Unix home, which removing the temporary folder would then empty.
    const std::wstring documents = temp.file(L"T\u00e0i li\u1ec7u c\u1ee7a t\u00f4i \u2713");
    ASSERT_TRUE(CreateDirectoryW(documents.c_str(), nullptr));
    // The path contains no environment variables, so expanding the REG_EXPAND_SZ value leaves it
    // unchanged.
    setText(HKEY_CURRENT_USER, kUserShellFolders, L"Personal", REG_EXPAND_SZ, documents);

    // A fresh instance does the lookup after the registry change, and the result must equal the
    // UTF-8 form of the wide path exactly.
    EXPECT_EQ(platform::WindowsKnownFolders().documentsFolder(), toUtf8(documents));
}

} // namespace
