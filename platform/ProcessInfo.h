#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Facts about the running program.
class ProcessInfo
{
public:
    virtual ~ProcessInfo() = default;
    // Full path of the running executable image, unquoted, without arguments.
    virtual std::string executablePath() = 0;
    // The product version the executable carries ("1.0.0" style).
    virtual std::string productVersion() = 0;
    virtual std::int64_t processId() = 0;
};

} // namespace platform
