#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <chrono>
#include <optional>

namespace platform {
class KnownFolders;
}

// The application log file `tamso_dozi.log` in the user's Documents folder:
// start-up, single-instance and run-at-logon lines, "[{timestamp}] {message}",
// UTF-8, one open/append/close per line. Every message is echoed to the console.
// Failures never reach the caller; they become console lines.
class AppLogger
{
public:
    AppLogger() = delete;

    // Sets the file path and creates the file when missing.
    static QCoro::Task<> initialize();
    // Appends one line (when the path is set) and echoes `message` to the console.
    static QCoro::Task<> log(QString message);
    // Unset until initialize() got as far as building it.
    static std::optional<QString> logFilePath();

    // "[{timestamp}] {message}\n" for a line written at `time`.
    static QString formatLine(const QString &message, std::chrono::system_clock::time_point time);

    // Where initialize() finds the Documents folder; nullptr (the default)
    // means the installed platform services. Not owned.
    static void setKnownFolders(platform::KnownFolders *folders);
    // Forgets the file path, as before initialize().
    static void reset();

    static constexpr const char *kLogFileName = "tamso_dozi.log";
};
