/*
 * Converts text between UTF-8 and UTF-16 with the Win32 code-page functions, and formats system
 * error codes for exception messages. Each conversion first asks for the output length, allocates
 * exactly that, then converts, and rejects invalid input.
 */
#include "platform/windows/WindowsText.h"

#include <limits>
#include <stdexcept>

namespace platform {

namespace {

// The Win32 conversion functions take int lengths, so larger strings are refused rather than
// truncated by the cast.
int checkedLength(size_t size)
{
    if (size > static_cast<size_t>(std::numeric_limits<int>::max()))
        throw std::runtime_error("Text too long to convert");
    return static_cast<int>(size);
}

} // namespace

std::wstring toWide(const std::string &utf8)
{
    // Handled up front because converting zero characters returns 0, which the code below treats
    // as failure.
    if (utf8.empty())
        return {};
    const int length = checkedLength(utf8.size());
    // MB_ERR_INVALID_CHARS makes invalid UTF-8 fail the call instead of being replaced, so such
    // text throws.
    const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (wideLength <= 0)
        throw std::runtime_error(systemErrorText("MultiByteToWideChar", GetLastError()));
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    // The explicit length means no terminating NUL is counted or written, so the result has
    // exactly wideLength characters.
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(), wideLength) != wideLength)
        throw std::runtime_error(systemErrorText("MultiByteToWideChar", GetLastError()));
    return wide;
}

std::string toUtf8(const std::wstring &wide)
{
    if (wide.empty())
        return {};
    const int length = checkedLength(wide.size());
    const int utf8Length =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (utf8Length <= 0)
        throw std::runtime_error(systemErrorText("WideCharToMultiByte", GetLastError()));
    std::string utf8(static_cast<size_t>(utf8Length), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length, utf8.data(), utf8Length, nullptr,
                            nullptr) != utf8Length)
        throw std::runtime_error(systemErrorText("WideCharToMultiByte", GetLastError()));
    return utf8;
}

std::string systemErrorText(const char *what, DWORD code)
{
    wchar_t *buffer = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, which is why the address
    // of buffer is passed and LocalFree follows.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    std::wstring message = length > 0 && buffer ? std::wstring(buffer, length) : std::wstring();
    if (buffer)
        LocalFree(buffer);
    // System messages end with a line break, which would otherwise sit before " (code)".
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
        message.pop_back();

    std::string text;
    // A conversion failure is swallowed because this text is being built for another exception,
    // and throwing here would replace that exception.
    try {
        text = toUtf8(message);
    } catch (const std::runtime_error &) {
        text.clear();
    }
    if (text.empty())
        text = "system error";
    // Example: "ReadFile" and code 5 with no readable message give "ReadFile failed: system error
    // (5)".
    return std::string(what) + " failed: " + text + " (" + std::to_string(code) + ")";
}

} // namespace platform
