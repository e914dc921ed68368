// Prints what WindowsProcessInfo says about this process, one UTF-8 line each:
// executable path, product version (or "error: ..."), process id.
#include "platform/windows/WindowsProcessInfo.h"
#include "platform/windows/WindowsText.h"

#include <stdexcept>
#include <string>

int main()
{
    platform::WindowsProcessInfo info;
    std::string report = info.executablePath() + "\n";
    try {
        report += info.productVersion() + "\n";
    } catch (const std::runtime_error &error) {
        report += std::string("error: ") + error.what() + "\n";
    }
    report += std::to_string(info.processId()) + "\n";

    // Raw bytes: the C runtime would translate the text to the console's code page.
    DWORD written = 0;
    const BOOL ok =
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
    return ok && written == report.size() ? 0 : 1;
}
