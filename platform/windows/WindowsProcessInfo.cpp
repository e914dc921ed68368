/*
 * Reports facts about the running Windows process. Its path comes from GetModuleFileNameW with a
 * buffer grown until the path fits. Its product version is read from the version resource of that
 * same file.
 */
#include "platform/windows/WindowsProcessInfo.h"

#include "platform/windows/WindowsText.h"
#include "platform/windows/WindowsVersionResource.h"

#include <stdexcept>
#include <vector>

namespace platform {

std::wstring WindowsProcessInfo::executablePathWide()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
        // A length of 0 means failure, and the error code is read at once, before another call can
        // change it.
        if (length == 0)
            throw std::runtime_error(systemErrorText("GetModuleFileNameW", GetLastError()));
        // A length equal to the buffer size means the path was cut short, so only a shorter length
        // is a complete result.
        if (length < size)
            return std::wstring(buffer.data(), length);
        // Truncated: try again with room for a long path.
        if (buffer.size() >= 32768)
            throw std::runtime_error("GetModuleFileNameW failed: the path is too long");
        // Sizes double from MAX_PATH: 260, 520 and so on up to 33280, the first size at or over
        // 32768. One more truncation at that size throws.
        buffer.resize(buffer.size() * 2);
    }
}

std::string WindowsProcessInfo::executablePath()
{
    return toUtf8(executablePathWide());
}

std::string WindowsProcessInfo::productVersion()
{
    return productVersionOf(executablePathWide());
}

std::string WindowsProcessInfo::productVersionOf(const std::wstring &path)
{
    const WindowsVersionResource resource(path);
    // The text form is preferred; the fixed numbers are used only when the text is empty or
    // absent.
    const std::wstring text = resource.text(L"ProductVersion");
    if (!text.empty())
        return toUtf8(text);
    const std::string numbers = resource.productVersionNumbers();
    if (numbers.empty())
        throw std::runtime_error("The executable's version resource has no product version");
    return numbers;
}

std::int64_t WindowsProcessInfo::processId()
{
    return static_cast<std::int64_t>(GetCurrentProcessId());
}

} // namespace platform
