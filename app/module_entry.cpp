#include "module_entry.h"

#include "bindings/AppBindings.h"
#include "common/AppException.h"
#include "common/AppLog.h"
#include "common/AppSettings.h"
#include "common/Console.h"
#include "common/DetachedLauncher.h"
#include "common/ProgramExit.h"
#include "common/SecureStorage.h"
#include "common/SingleInstanceManager.h"
#include "common/StartupRegistration.h"
#include "home/data/models/AppInfor.h"
#include "home/data/services/ApiService.h"
#include "home/presentation/MainWindowSetup.h"
#include "platform/PlatformServices.h"
#include "startup/ApplicationStartup.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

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
    QNetworkAccessManager network;
    ProcessDetachedLauncher detachedLauncher;
    EventLoopProgramExit programExit;
};

void installProgramObjects()
{
    static auto *objects = new ProgramObjects();
    AppBindings bindings;
    bindings.appLog = &objects->appLog;
    bindings.settings = &objects->settings;
    bindings.platform = objects->platform.get();
    bindings.appInfor = &objects->appInfor;
    bindings.secureStorage = &objects->secureStorage;
    bindings.network = &objects->network;
    bindings.detachedLauncher = &objects->detachedLauncher;
    bindings.programExit = &objects->programExit;
    AppBindings::install(bindings);
}

QCoro::Task<> startApplication(QPointer<QMainWindow> window)
{
    try {
        installProgramObjects();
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
        if (window) {
            applyMainWindowOptions(window);
            bringWindowToFront(window);
        }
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
