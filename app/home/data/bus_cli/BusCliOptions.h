#pragma once

#include <QString>

#include <chrono>
#include <functional>

// Periods and the folder removal of the long stack operations. The program
// uses the defaults; tests shorten the periods to milliseconds and stand in
// for the removal to produce a folder that cannot be deleted.
struct BusCliOptions
{
    // How often the tool's version is read after its detached self-update,
    // and for how long.
    std::chrono::milliseconds updateVersionPollPeriod{std::chrono::seconds(10)};
    std::chrono::milliseconds updateVersionPollLimit{std::chrono::seconds(120)};
    // How long a "--version" reading outside that wait may take before the
    // tool is ended and the version counts as unreadable.
    std::chrono::milliseconds versionReadLimit{std::chrono::seconds(120)};
    // The pause after failed deletion attempt n is n times this.
    std::chrono::milliseconds deleteRetryPauseStep{std::chrono::seconds(2)};
    // Removes a folder with everything in it; throws FileSystemFailure when
    // the file system refuses. Empty: the real recursive removal.
    std::function<void(const QString &folder)> removeFolder;

    static const BusCliOptions &defaults();
};
