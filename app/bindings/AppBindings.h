#pragma once

class AppInfor;
class AppLog;
class AppLogger;
class AppSettings;
class CliStatusPollingPause;
class CoreSessionTokens;
class QNetworkAccessManager;
class SecureStorage;
class DetachedLauncher;
class FleetReporter;
class ProcessRunner;
class ProgramExit;
class RunningWork;
class SingleInstanceManager;
struct BusCliOptions;
namespace platform {
struct PlatformServices;
}

// The program-wide objects handed to every requester. The program's start-up
// (module_entry.cpp) builds one of each and hands these bindings down; tests
// build their own. Nothing here is owned: whoever built the objects keeps them
// alive, and there is no installed set to fall back on.
struct AppBindings
{
    AppInfor *appInfor = nullptr;
    SecureStorage *secureStorage = nullptr;
    AppLog *appLog = nullptr;
    // The application log file; nullptr: none is written.
    const AppLogger *appLogger = nullptr;
    // Writable: the fleet view stores its settings.
    AppSettings *settings = nullptr;
    platform::PlatformServices *platform = nullptr;
    // The one network access manager of the program.
    QNetworkAccessManager *network = nullptr;
    // The process-wide core-service token values.
    CoreSessionTokens *coreTokens = nullptr;
    DetachedLauncher *detachedLauncher = nullptr;
    ProgramExit *programExit = nullptr;
    // Periods of the long stack operations; nullptr: the built-in ones.
    const BusCliOptions *busCliOptions = nullptr;
    // Reports this panel to the site's broker and feeds the fleet view.
    FleetReporter *fleetReporter = nullptr;
    // The single-instance lock, released when the program exits or hands over
    // to an update; nullptr: no lock to release.
    SingleInstanceManager *instanceManager = nullptr;
    // The runner of the tool's and `sc`'s waited-for commands. One for the
    // program, so that they run one at a time; a repository asked to run a
    // command without one fails with "No command runner".
    ProcessRunner *processRunner = nullptr;
    // The pause of the dashboard's status polling, which long tool operations
    // take; nullptr: nothing follows them.
    CliStatusPollingPause *statusPollingPause = nullptr;
    // The long operations that run now, which "Exit" asks about; nullptr:
    // nothing follows them.
    RunningWork *runningWork = nullptr;
};
