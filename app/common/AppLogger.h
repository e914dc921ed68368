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
// UTF-8, one open/append/close per line, a URL's password masked. Every message
// is echoed to the console.
// Failures never reach the caller; they become console lines. The program has
// one, built by its composition root.
class AppLogger
{
public:
    // `folders` gives the Documents folder; not owned, it outlives the logger.
    explicit AppLogger(platform::KnownFolders &folders);
    AppLogger(const AppLogger &) = delete;
    AppLogger &operator=(const AppLogger &) = delete;

    // Sets the file path and creates the file when missing.
    QCoro::Task<> initialize();
    // Appends one line (when the path is set) and echoes `message` to the console.
    QCoro::Task<> log(QString message);
    // Unset until initialize() got as far as building it.
    std::optional<QString> logFilePath() const { return m_path; }

    // "[{timestamp}] {message}\n" for a line written at `time`.
    static QString formatLine(const QString &message, std::chrono::system_clock::time_point time);

    static constexpr const char *kLogFileName = "tamso_dozi.log";

private:
    platform::KnownFolders &m_folders;
    std::optional<QString> m_path;
};
