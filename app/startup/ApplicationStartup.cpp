/*
 * Runs start-up as one coroutine. It initializes and writes the log, initializes ApiService, then
 * asks SingleInstanceManager whether this process is the first. If not, it asks the running
 * instance to come forward and yields false. If so, it listens for such requests itself, registers
 * at logon and yields true. The listener's signal is forwarded as activationRequested, so the
 * caller can raise its window for later starts.
 */
#include "startup/ApplicationStartup.h"

#include "common/AppException.h"
#include "common/AppLogger.h"
#include "common/Console.h"
#include "common/SingleInstanceManager.h"
#include "common/StateChangeObserver.h"
#include "home/data/services/ApiService.h"

#include <QPointer>

namespace {

const QString kStarted = QStringLiteral("=== TamsoDozi Application Started ===");
const QString kApiServiceReady = QStringLiteral("ApiService initialized");
const QString kAnotherInstance = QStringLiteral("Another instance is already running. Exiting...");
const QString kFirstInstance = QStringLiteral("First instance - continuing with app startup");

} // namespace

ApplicationStartup::ApplicationStartup(AppLogger &logger, SingleInstanceManager &instanceManager,
                                       ApiService &apiService, StartupRegistration registration, QObject *parent)
    : QObject(parent)
    , m_logger(logger)
    , m_instanceManager(instanceManager)
    , m_apiService(apiService)
    , m_registration(registration)
{
    connect(&m_activationListener, &ActivationListener::activationRequested, this,
            &ApplicationStartup::activationRequested);
}

QCoro::Task<bool> ApplicationStartup::run()
{
    // What the steps need is taken now: this object may be gone after any
    // suspension (the program can be told to quit while start-up logs).
    const QPointer<ApplicationStartup> self(this);
    AppLogger *logger = &m_logger;                              // process-wide
    SingleInstanceManager &instanceManager = m_instanceManager; // process-wide
    ApiService &apiService = m_apiService;                      // process-wide
    // Copied, because the member dies with this object while the coroutine still awaits
    // registerAtLogon.
    const StartupRegistration registration = m_registration;
    const std::chrono::milliseconds activationTimeout = m_activationTimeout;

    // State-change lines go to the console only.
    StateChangeObserver::install(nullptr);

    co_await logger->initialize();
    co_await logger->log(kStarted);
    const QString locationLine =
        QStringLiteral("Log file location: ") + logger->logFilePath().value_or(QStringLiteral("null"));
    co_await logger->log(locationLine);

    apiService.initialize();
    co_await logger->log(kApiServiceReady);

    // The lock path is read once this answer arrives; the refused branch then works only on local
    // copies, through a static helper that needs nothing of this object.
    const bool firstInstance = co_await instanceManager.isFirstInstance();
    if (!firstInstance) {
        co_await logger->log(kAnotherInstance);
        const std::optional<QString> lockPath = instanceManager.lockFilePath();
        co_await bringRunningInstanceToFront(logger, lockPath, activationTimeout);
        co_return false;
    }
    // Only a live object can listen. If it was deleted during the awaits above, start-up still
    // yields true, but later starts cannot bring this window forward.
    if (self)
        self->listenForActivation();

    co_await logger->log(kFirstInstance);
    co_await registration.registerAtLogon();
    co_return true;
}

QCoro::Task<> ApplicationStartup::bringRunningInstanceToFront(AppLogger *logger, std::optional<QString> lockPath,
                                                              std::chrono::milliseconds timeout)
{
    QString line = QStringLiteral("Existing window brought to front");
    try {
        // Without a lock path there is no server to name. The throw lands in the catch below, so
        // each outcome ends as one log line and nothing escapes the coroutine.
        if (!lockPath)
            throw TextFailure(QStringLiteral("the running instance cannot be found without the Documents folder"));
        const QString serverName = activationServerName(*lockPath);
        co_await requestActivation(serverName, timeout);
    } catch (const std::exception &error) {
        line = QStringLiteral("Error showing existing window: ") + exceptionText(error);
    }
    co_await logger->log(line);
}

void ApplicationStartup::listenForActivation()
{
    const std::optional<QString> lockPath = m_instanceManager.lockFilePath();
    try {
        // Any throw while naming the server or listening is caught below and reported on the
        // console.
        m_activationListener.listen(activationServerName(lockPath.value_or(QString())));
    } catch (const std::exception &error) {
        // Only costs the bring-to-front of later starts; start-up goes on.
        Console::writeLine(QStringLiteral("Cannot listen for activation requests: ") + exceptionText(error));
    }
}
