#include "platform/windows/WindowsProcessInfo.h"

#include "platform/windows/WindowsText.h"

#include <cwchar>
#include <stdexcept>
#include <vector>

namespace platform {

namespace {

// The first language and code page the version resource lists.
struct Translation
{
    WORD language;
    WORD codePage;
};

std::wstring stringVersionValue(const std::vector<BYTE> &resource, const wchar_t *name)
{
    void *translations = nullptr;
    UINT translationsSize = 0;
    if (!VerQueryValueW(resource.data(), L"\\VarFileInfo\\Translation", &translations, &translationsSize) ||
        translationsSize < sizeof(Translation))
        return {};
    const auto *first = static_cast<const Translation *>(translations);

    wchar_t query[64];
    std::swprintf(query, sizeof query / sizeof query[0], L"\\StringFileInfo\\%04x%04x\\%ls", first->language,
                  first->codePage, name);
    void *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(resource.data(), query, &value, &length) || length == 0)
        return {};
    std::wstring text(static_cast<const wchar_t *>(value), length);
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

std::string fixedProductVersion(const std::vector<BYTE> &resource)
{
    void *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(resource.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return {};
    const auto *info = static_cast<const VS_FIXEDFILEINFO *>(value);
    return std::to_string(HIWORD(info->dwProductVersionMS)) + "." + std::to_string(LOWORD(info->dwProductVersionMS)) +
           "." + std::to_string(HIWORD(info->dwProductVersionLS));
}

} // namespace

std::wstring WindowsProcessInfo::executablePathWide()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0)
            throw std::runtime_error(systemErrorText("GetModuleFileNameW", GetLastError()));
        if (length < size)
            return std::wstring(buffer.data(), length);
        // Truncated: try again with room for a long path.
        if (buffer.size() >= 32768)
            throw std::runtime_error("GetModuleFileNameW failed: the path is too long");
        buffer.resize(buffer.size() * 2);
    }
}

std::string WindowsProcessInfo::executablePath()
{
    return toUtf8(executablePathWide());
}

std::string WindowsProcessInfo::productVersion()
{
    const std::wstring path = executablePathWide();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        throw std::runtime_error(systemErrorText("GetFileVersionInfoSizeW", GetLastError()));
    std::vector<BYTE> resource(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, resource.data()))
        throw std::runtime_error(systemErrorText("GetFileVersionInfoW", GetLastError()));

    const std::wstring text = stringVersionValue(resource, L"ProductVersion");
    if (!text.empty())
        return toUtf8(text);
    const std::string fixed = fixedProductVersion(resource);
    if (fixed.empty())
        throw std::runtime_error("The executable's version resource has no product version");
    return fixed;
}

std::int64_t WindowsProcessInfo::processId()
{
    return static_cast<std::int64_t>(GetCurrentProcessId());
}

} // namespace platform
