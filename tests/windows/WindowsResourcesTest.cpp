// The resources the program's executable carries, compiled into this test
// from host/windows/tamso_dozi.rc.
#include "WindowsTestSupport.h"

#include "platform/windows/WindowsVersionResource.h"

namespace {

using namespace windows_test;
using platform::toUtf8;

// Returns empty bytes when the resource is missing or cannot be loaded or locked, so callers test
// for presence with empty(). Resource memory belongs to the module, so nothing here needs freeing.
std::string resourceBytes(const wchar_t *name, const wchar_t *type)
{
    HRSRC found = FindResourceW(nullptr, name, type);
    if (!found)
        return {};
    HGLOBAL loaded = LoadResource(nullptr, found);
    const void *data = loaded ? LockResource(loaded) : nullptr;
    return data ? std::string(static_cast<const char *>(data), SizeofResource(nullptr, found)) : std::string();
}

TEST(WindowsResourcesTest, ManifestRequestsAdministratorRights)
{
    // CREATEPROCESS_MANIFEST_RESOURCE_ID is the manifest the loader applies to an executable. The
    // test looks for the exact requestedExecutionLevel element text.
    const std::string manifest = resourceBytes(CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST);
    ASSERT_FALSE(manifest.empty());
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>"),
              std::string::npos)
        << manifest;
}

TEST(WindowsResourcesTest, Icon101LoadsInTheSizesWindowsAsksFor)
{
    // The icon group must exist. Each size is then loaded separately, and a null handle fails the
    // test for that size.
    EXPECT_FALSE(resourceBytes(MAKEINTRESOURCEW(101), RT_GROUP_ICON).empty());
    for (const int size : {16, 32, 48, 256}) {
        HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101), IMAGE_ICON, size, size, 0);
        EXPECT_NE(icon, nullptr) << size;
        if (icon)
            DestroyIcon(static_cast<HICON>(icon));
    }
}

TEST(WindowsResourcesTest, VersionInformationNamesTheProgram)
{
    wchar_t path[MAX_PATH];
    // GetModuleFileNameW returns 0 on failure, which would leave the path unusable for reading the
    // version resource.
    ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    const platform::WindowsVersionResource resource(path);
    const std::pair<const wchar_t *, std::string> expected[] = {
        {L"CompanyName", "TamsoDozi"},   {L"ProductName", "TamsoDozi"},           {L"FileDescription", "TamsoDozi"},
        {L"InternalName", "tamso_dozi"}, {L"OriginalFilename", "tamso_dozi.exe"}, {L"FileVersion", "1.99.4"},
        {L"ProductVersion", "1.99.4"},
    };
    for (const auto &[name, value] : expected)
        EXPECT_EQ(toUtf8(resource.text(name)), value) << toUtf8(name);
    // The fixed numeric version fields must agree with the FileVersion and ProductVersion texts
    // checked above.
    EXPECT_EQ(resource.productVersionNumbers(), "1.99.4");
}

} // namespace
