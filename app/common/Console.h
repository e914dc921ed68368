#pragma once

#include <QString>

// Diagnostic console output (standard output, UTF-8). Never the log file and
// never the operation log list.
namespace Console {
void writeLine(const QString &line);
// Without a trailing line end, for echoing tool output as it came.
void write(const QString &text);
} // namespace Console
