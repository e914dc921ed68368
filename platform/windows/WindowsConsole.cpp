#include "platform/windows/WindowsConsole.h"

#include "platform/windows/WindowsText.h"

#include <cstdio>
#include <io.h>
#include <iostream>

namespace platform {

namespace {

// A windowed program starts without standard handles, so the C runtime's
// streams lead nowhere even once a console is attached.
bool leadsNowhere(FILE *stream)
{
    const int descriptor = _fileno(stream);
    return descriptor < 0 || _get_osfhandle(descriptor) < 0;
}

void reopenOnConsole(FILE *stream, bool always)
{
    if (!always && !leadsNowhere(stream))
        return;
    FILE *reopened = nullptr;
    freopen_s(&reopened, "CONOUT$", "w", stream);
}

} // namespace

ConsoleAttachment attachToConsole()
{
    ConsoleAttachment attachment = ConsoleAttachment::None;
    if (AttachConsole(ATTACH_PARENT_PROCESS))
        attachment = ConsoleAttachment::ParentConsole;
    else if (IsDebuggerPresent() && AllocConsole())
        attachment = ConsoleAttachment::OwnConsole;
    else
        return attachment;

    const bool ownConsole = attachment == ConsoleAttachment::OwnConsole;
    reopenOnConsole(stdout, ownConsole);
    reopenOnConsole(stderr, ownConsole);
    // The C++ streams write through the C streams; forget earlier failures.
    std::cout.clear();
    std::cerr.clear();
    return attachment;
}

} // namespace platform
