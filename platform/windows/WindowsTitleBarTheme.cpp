/*
 * Reads the current user's app theme from the registry and applies it to a window's title bar
 * through DWM. applyTitleBarTheme() relies on prefersDarkTitleBar() and leaves the window
 * unchanged when the value is absent.
 */
#include "platform/windows/WindowsTitleBarTheme.h"

#include <dwmapi.h>

namespace platform {

namespace {

const wchar_t *const kPersonalizeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
const wchar_t *const kLightThemeValue = L"AppsUseLightTheme";
// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers do not name it.
constexpr DWORD kImmersiveDarkModeAttribute = 20;

} // namespace

std::optional<bool> prefersDarkTitleBar()
{
    DWORD light = 0;
    DWORD size = sizeof light;
    // RRF_RT_REG_DWORD makes a value of any other type fail, giving nothing rather than a guess.
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue, RRF_RT_REG_DWORD, nullptr, &light, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return light == 0;
}

bool applyTitleBarTheme(HWND window)
{
    const std::optional<bool> dark = prefersDarkTitleBar();
    if (!dark)
        return false;
    const BOOL useDarkMode = *dark ? TRUE : FALSE;
    return SUCCEEDED(DwmSetWindowAttribute(window, kImmersiveDarkModeAttribute, &useDarkMode, sizeof useDarkMode));
}

} // namespace platform
