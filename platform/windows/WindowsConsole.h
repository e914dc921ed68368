#pragma once

namespace platform {

// How a windowed program reached a console for its console lines.
enum class ConsoleAttachment {
    ParentConsole, // the console of the program that started it
    OwnConsole,    // a new one, opened because a debugger watches
    None,
};

// Lets the console lines of a windowed program show: attaches to the console
// of the process that started it, or, when that fails and a debugger is
// attached, opens a console of its own. Standard output and standard error
// are then reopened on the console, unless they already lead somewhere (the
// starter redirected them to a file or a pipe). Call it first thing in main.
ConsoleAttachment attachToConsole();

} // namespace platform
