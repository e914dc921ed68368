#pragma once

class AppInfor;
class AppLog;
class AppSettings;
class CoreSessionTokens;
class QNetworkAccessManager;
class SecureStorage;
class DetachedLauncher;
class FleetReporter;
class ProgramExit;
struct BusCliOptions;
namespace platform {
struct PlatformServices;
}

// The program-wide objects handed to every requester. The host's start-up
// installs one set for the life of the process; tests install their own.
// Nothing here is owned: the installer keeps the objects alive.
struct AppBindings
{
    AppInfor *appInfor = nullptr;
    SecureStorage *secureStorage = nullptr;
    AppLog *appLog = nullptr;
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

    static AppBindings &instance();
    static void install(const AppBindings &bindings);
};
