/*
 * Loads a file's whole version resource once, in the constructor, and answers every later query
 * from that copy. text() looks up a string in the first language the resource lists, and
 * productVersionNumbers() reads the fixed numeric block.
 */
#include "platform/windows/WindowsVersionResource.h"

#include <cwchar>
#include <stdexcept>

namespace platform {

namespace {

// One entry of the resource's list of languages and code pages.
struct Translation
{
    WORD language;
    WORD codePage;
};

} // namespace

WindowsVersionResource::WindowsVersionResource(const std::wstring &path)
{
    DWORD ignored = 0;
    // A size of 0 means the file could not be read or has no version resource.
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        throw std::runtime_error(systemErrorText("GetFileVersionInfoSizeW", GetLastError()));
    m_data.resize(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, m_data.data()))
        throw std::runtime_error(systemErrorText("GetFileVersionInfoW", GetLastError()));
}

std::wstring WindowsVersionResource::text(const wchar_t *name) const
{
    void *translations = nullptr;
    UINT translationsSize = 0;
    // Only the first language and code page pair is used. A resource without this list yields an
    // empty string.
    if (!VerQueryValueW(m_data.data(), L"\\VarFileInfo\\Translation", &translations, &translationsSize) ||
        translationsSize < sizeof(Translation))
        return {};
    const auto *first = static_cast<const Translation *>(translations);

    wchar_t query[128];
    // Example: language 0x0409, code page 0x04b0 and name L"ProductVersion" build
    // \StringFileInfo\040904b0\ProductVersion.
    std::swprintf(query, sizeof query / sizeof query[0], L"\\StringFileInfo\\%04x%04x\\%ls", first->language,
                  first->codePage, name);
    void *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(m_data.data(), query, &value, &length) || length == 0)
        return {};
    std::wstring text(static_cast<const wchar_t *>(value), length);
    // The returned length can include the terminating NUL, which is trimmed here.
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

std::string WindowsVersionResource::productVersionNumbers() const
{
    void *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(m_data.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return {};
    const auto *info = static_cast<const VS_FIXEDFILEINFO *>(value);
    // The fourth number, LOWORD of dwProductVersionLS, is dropped: MS 0x00010002 with LS
    // 0x00030004 gives "1.2.3".
    return std::to_string(HIWORD(info->dwProductVersionMS)) + "." + std::to_string(LOWORD(info->dwProductVersionMS)) +
           "." + std::to_string(HIWORD(info->dwProductVersionLS));
}

} // namespace platform
