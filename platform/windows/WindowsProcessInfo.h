#pragma once

#include "platform/ProcessInfo.h"

namespace platform {

// The running program as Windows reports it.
class WindowsProcessInfo : public ProcessInfo
{
public:
    // GetModuleFileNameW of the process image. Throws std::runtime_error on failure.
    std::string executablePath() override;
    // ProductVersion of the executable's version resource (the fixed version
    // numbers when the text is missing). Throws std::runtime_error when the
    // executable carries no version resource.
    std::string productVersion() override;
    std::int64_t processId() override;

    // ProductVersion of the version resource of the file at `path`, with the
    // same fallback as productVersion().
    static std::string productVersionOf(const std::wstring &path);

private:
    static std::wstring executablePathWide();
};

} // namespace platform
