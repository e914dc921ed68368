#include "module_entry.h"

#include "bindings/AppBindings.h"
#include "common/AppException.h"
#include "common/AppLog.h"
#include "common/AppLogger.h"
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
#include "home/data/fleet/MqttClient.h"
#include "home/data/models/AppInfor.h"
#include "home/data/services/ApiService.h"
#include "home/data/tamso_core/CoreSessionTokens.h"
#include "home/logic/fleet/FleetReporter.h"
#include "home/logic/fleet/FleetSettingsStore.h"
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

QString productVersion(const platform::PlatformServices &platform)
{
    try {
        const QString version = QString::fromStdString(platform.processInfo->productVersion());
        return version.section(QLatin1Char('+'), 0, 0);
    } catch (const std::exception &) {
        return {};
    }
}

FleetReporter::Options fleetReporterOptions(const platform::PlatformServices &platform)
{
    FleetReporter::Options options;
    options.programVersion = productVersion(platform);
    return options;
}

// The objects that exist once for the process. Created at start and kept
// until the process ends.
struct ProgramObjects
{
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
};

ProgramObjects &installProgramObjects()
{
    static auto *objects = new ProgramObjects();
    AppBindings bindings;
    objects->appLog.setCapacity(objects->settings.operationLogLines());
    bindings.appLog = &objects->appLog;
    bindings.settings = &objects->settings;
    bindings.platform = objects->platform.get();
    bindings.appInfor = &objects->appInfor;
    bindings.secureStorage = &objects->secureStorage;
    bindings.network = &objects->network;
    bindings.coreTokens = &objects->coreTokens;
    bindings.detachedLauncher = &objects->detachedLauncher;
    bindings.programExit = &objects->programExit;
    bindings.fleetReporter = &objects->fleetReporter;
    AppBindings::install(bindings);
    return *objects;
}

// The window's content: the root shell with its state holders and routes.
void showRootShell(QMainWindow *window, ProgramObjects &objects)
{
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance()))
        Theme::apply(*application);
    RootShell::Services services;
    services.bindings = AppBindings::instance();
    services.connectivity = &objects.connectivity;
    services.appDialog = &objects.appDialog;
    services.fileChooser = &objects.fileChooser;
    services.startHoldersAfterFirstPaint = true;
    auto *shell = new RootShell(services);
    window->setCentralWidget(shell);
    applyMainWindowOptions(window);
    bringWindowToFront(window);
    shell->start();
    shell->setVersion(productVersion(*objects.platform));
}

QCoro::Task<> startApplication(QPointer<QMainWindow> window)
{
    try {
        ProgramObjects &objects = installProgramObjects();
        auto *startup = new ApplicationStartup(SingleInstanceManager::instance(), ApiService::instance(),
                                               StartupRegistration(), QCoreApplication::instance());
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
        if (const std::optional<QString> logPath = AppLogger::logFilePath())
            objects.appLog.attachFile(std::make_unique<OperationLogFile>(OperationLogFile::pathBeside(*logPath)));
        startFleetReporting(AppBindings::instance());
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
