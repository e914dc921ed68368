#pragma once

// Keeps std::numeric_limits<T>::max() usable.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace platform {

// UTF-8 <-> UTF-16 for the wide Win32 calls. Both throw std::runtime_error on
// text that is not valid in its encoding.
std::wstring toWide(const std::string &utf8);
std::string toUtf8(const std::wstring &wide);

// "{what} failed: {system message} ({code})".
std::string systemErrorText(const char *what, DWORD code);

} // namespace platform
