#pragma once

#include "platform/windows/WindowsText.h"

#include <string>
#include <vector>

namespace platform {

// The version information resource of an executable file.
class WindowsVersionResource
{
public:
    // Reads the resource of the file at `path`. Throws std::runtime_error when
    // the file cannot be read or carries no version resource.
    explicit WindowsVersionResource(const std::wstring &path);

    // A string such as L"ProductVersion" in the first language the resource
    // lists; empty when there is none.
    std::wstring text(const wchar_t *name) const;
    // "major.minor.patch" of the fixed product version numbers; empty when the
    // resource has no fixed part.
    std::string productVersionNumbers() const;

private:
    std::vector<BYTE> m_data;
};

} // namespace platform
