// A windowed program that attaches to a console the way the host does and
// then prints which console it reached on its standard output.
#include "platform/windows/WindowsConsole.h"

#include <cstdio>

int main()
{
    const char *names[] = {"parent console", "own console", "none"};
    const platform::ConsoleAttachment attachment = platform::attachToConsole();
    std::printf("attachment: %s\n", names[static_cast<int>(attachment)]);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
