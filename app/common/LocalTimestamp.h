#pragma once

#include <QString>

#include <chrono>

// Local wall-clock time as "YYYY-MM-DDTHH:MM:SS.mmm", followed by three more
// digits of microseconds only when they are not zero (23 or 26 characters).
QString localTimestamp(std::chrono::system_clock::time_point time = std::chrono::system_clock::now());
