#pragma once

#include "platform/windows/WindowsText.h"

#include <optional>

namespace platform {

// The title bar follows the user's theme for apps, the DWORD
// AppsUseLightTheme of the current user's Themes\Personalize key. True (dark)
// when it is 0, false when it is anything else, nothing when it cannot be read.
std::optional<bool> prefersDarkTitleBar();

// Sets the window's immersive dark mode attribute from prefersDarkTitleBar(),
// or changes nothing when the setting cannot be read. Call it when the window
// is created and whenever the system reports a colourisation change. True
// when the attribute was set.
bool applyTitleBarTheme(HWND window);

} // namespace platform
