#include "module_entry.h"

#include "bindings/AppBindings.h"
#include "common/AppException.h"
#include "common/AppLog.h"
#include "common/AppLogger.h"
#include "common/ProgramVersion.h"
#include "common/AppSettings.h"
#include "common/ConnectivityService.h"
#include "common/Console.h"
#include "common/DetachedLauncher.h"
#include "common/NetworkLink.h"
#include "common/OperationLogFile.h"
#include "common/ProgramExit.h"
#include "common/SecureStorage.h"
#include "common/SingleInstanceManager.h"
#include "common/StartupRegistration.h"
#include "home/data/bus_cli/CliStatusPollingPause.h"
#include "home/data/bus_cli/ProcessRunner.h"
#include "home/data/fleet/MqttClient.h"
#include "common/models/AppInfor.h"
#include "home/data/services/ApiService.h"
#include "home/data/tamso_core/CoreSessionTokens.h"
#include "home/logic/fleet/FleetReporter.h"
#include "home/logic/fleet/FleetSettingsStore.h"
#include "home/logic/shell/RunningWork.h"
#include "home/presentation/dialogs/AppDialog.h"
#include "home/presentation/dialogs/FileChooser.h"
#include "home/presentation/shell/MainWindowSetup.h"
#include "home/presentation/shell/RootShell.h"
#include "home/presentation/theme/Theme.h"
#include "platform/PlatformServices.h"
#include "startup/ApplicationStartup.h"

#include <QApplication>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

FleetReporter::Options fleetReporterOptions(const platform::PlatformServices &platform)
{
    FleetReporter::Options options;
    options.programVersion = programVersion(&platform);
    return options;
}

SingleInstanceManager::Options instanceManagerOptions(const platform::PlatformServices &platform, AppLogger &logger,
                                                      const AppSettings &settings)
{
    SingleInstanceManager::Options options;
    options.knownFolders = platform.knownFolders.get();
    options.logger = &logger;
    options.staleAgeSeconds = settings.staleLockAgeSeconds();
    return options;
}

// The composition root: every object the program needs once, built here once
// and handed down as the bindings or as constructor arguments; nothing reaches
// them any other way. Created at start and kept until the process ends.
struct ProgramObjects
{
    ProgramObjects();
    ProgramObjects(const ProgramObjects &) = delete;
    ProgramObjects &operator=(const ProgramObjects &) = delete;

    AppLog appLog;
    // TAMSO_SETTINGS_INI names another settings file (the demo points the
    // program at the local release server this way); unset: the user's own.
    AppSettings settings{qEnvironmentVariable("TAMSO_SETTINGS_INI")};
    std::unique_ptr<platform::PlatformServices> platform = platform::createPlatformServices();
    AppInfor appInfor;
    SecureStorage secureStorage{*platform->secretStore};
    std::unique_ptr<NetworkLink> networkLink = NetworkLink::createSystemLink();
    ConnectivityService connectivity{networkLink.get(), settings.internetProbeHost()};
    AppDialog appDialog;
    FileChooser fileChooser;
    QNetworkAccessManager network;
    CoreSessionTokens coreTokens;
    ProcessDetachedLauncher detachedLauncher;
    EventLoopProgramExit programExit;
    // Opens no connection until the settings turn reporting on.
    FleetReporter fleetReporter{&appLog, fleetReporterOptions(*platform)};
    // The application log file: start-up, single instance, run at logon.
    AppLogger appLogger{*platform->knownFolders};
    SingleInstanceManager instanceManager{instanceManagerOptions(*platform, appLogger, settings)};
    ApiService apiService;
    CliStatusPollingPause statusPollingPause;
    // Every waited-for command of the program runs through it, one at a time.
    ProcessRunner processRunner;
    // The long operations that run, for the question of "Exit".
    RunningWork runningWork;
    // The objects above, as every requester gets them.
    AppBindings bindings;
};

ProgramObjects::ProgramObjects()
{
    appLog.setCapacity(settings.operationLogLines());
    bindings.appLog = &appLog;
    bindings.appLogger = &appLogger;
    bindings.settings = &settings;
    bindings.platform = platform.get();
    bindings.appInfor = &appInfor;
    bindings.secureStorage = &secureStorage;
    bindings.network = &network;
    bindings.coreTokens = &coreTokens;
    bindings.detachedLauncher = &detachedLauncher;
    bindings.programExit = &programExit;
    bindings.fleetReporter = &fleetReporter;
    bindings.instanceManager = &instanceManager;
    bindings.statusPollingPause = &statusPollingPause;
    bindings.processRunner = &processRunner;
    bindings.runningWork = &runningWork;
}

// Built once, on the first start; the objects live until the process ends
// (the window and what it was handed may still use them while the event loop
// winds down). Only this file sees them.
ProgramObjects &buildProgramObjects()
{
    static auto *objects = new ProgramObjects();
    return *objects;
}

// The window's content: the root shell with its state holders and routes.
void showRootShell(QMainWindow *window, ProgramObjects &objects)
{
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance()))
        Theme::apply(*application);
    RootShell::Services services;
    services.flows = ScreenFlows(objects.bindings);
    services.connectivity = &objects.connectivity;
    services.appDialog = &objects.appDialog;
    services.fileChooser = &objects.fileChooser;
    services.startHoldersAfterFirstPaint = true;
    auto *shell = new RootShell(services);
    window->setCentralWidget(shell);
    applyMainWindowOptions(window);
    bringWindowToFront(window);
    shell->start();
    shell->setVersion(programVersion(objects.platform.get()));
}

QCoro::Task<> startApplication(QPointer<QMainWindow> window)
{
    try {
        ProgramObjects &objects = buildProgramObjects();
        const StartupRegistration registration(objects.platform->runAtLogon.get(), objects.platform->processInfo.get(),
                                               objects.appLogger);
        auto *startup = new ApplicationStartup(objects.appLogger, objects.instanceManager, objects.apiService,
                                               registration, QCoreApplication::instance());
        QObject::connect(startup, &ApplicationStartup::activationRequested, window, [window] {
            if (window)
                bringWindowToFront(window);
        });

        const bool firstInstance = co_await startup->run();
        if (!firstInstance) {
            // Another instance runs; its lock file stays as it is.
            QCoreApplication::exit(0);
            co_return;
        }
        // Only the instance that goes on writes the operation log's files.
        if (const std::optional<QString> logPath = objects.appLogger.logFilePath())
            objects.appLog.attachFile(std::make_unique<OperationLogFile>(OperationLogFile::pathBeside(*logPath)));
        startFleetReporting(objects.bindings);
        // A goodbye to the broker, so the fleet sees this panel go offline.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [&objects] {
            objects.fleetReporter.stop();
            MqttClient::waitForAllSessions(std::chrono::seconds(2));
        });
        if (window)
            showRootShell(window, objects);
    } catch (const std::exception &error) {
        Console::writeLine(QStringLiteral("Start-up failed: ") + exceptionText(error));
        QCoreApplication::exit(1);
    }
}

} // namespace

void tamsoAppStart(QMainWindow *window)
{
    // Start-up runs on the event loop so the host is already in exec() when it
    // decides anything, including a refused second instance.
    QTimer::singleShot(0, window, [window = QPointer<QMainWindow>(window)] { startApplication(window); });
}
