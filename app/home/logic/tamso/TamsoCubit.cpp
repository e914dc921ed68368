#include "home/logic/tamso/TamsoCubit.h"

#include "common/AppException.h"
#include "common/AppSettings.h"
#include "common/Console.h"
#include "common/ProgramExit.h"
#include "common/SecureStorage.h"
#include "common/SingleInstanceManager.h"
#include "home/data/models/AppInfor.h"
#include "home/data/models/DefaultAppInfo.h"
#include "home/data/tamso_core/CoreSessionTokens.h"
#include "home/logic/bus_cli/BusCliCubit.h"
#include "platform/PlatformServices.h"

#include <qcoro/qcorotimer.h>

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace {

QCoro::Task<> pause(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

// This program's version as the update check compares it: the product
// version, up to any "+".
QString programVersion(const AppBindings &bindings)
{
    try {
        if (bindings.platform && bindings.platform->processInfo)
            return QString::fromStdString(bindings.platform->processInfo->productVersion())
                .section(QLatin1Char('+'), 0, 0);
    } catch (const std::exception &) {
    }
    return {};
}

QString normalized(const QString &version)
{
    return BusCliRepo::normalizeSemverThree(version);
}

bool isOlder(const QString &a, const QString &b)
{
    return BusCliRepo::compareVersion(a, b);
}

// A step of the update check that ends it with its own text, without the
// "Check update failed: " of other failures.
class CheckUpdateFailure : public TextFailure
{
public:
    using TextFailure::TextFailure;
};

} // namespace

TamsoCubit::TamsoCubit(AppBindings bindings, Options options, QObject *parent)
    : StateHolder(QStringLiteral("TamsoCubit"), TamsoInitial{}, parent)
    , m_bindings(bindings)
    , m_options(std::move(options))
    , m_repo(bindings)
{}

QCoro::Task<> TamsoCubit::init()
{
    const QPointer<TamsoCubit> self(this);
    const AppSettings fallback;
    const AppSettings &settings = m_bindings.settings ? *m_bindings.settings : fallback;
    const QString userName = settings.localSignInUserName();
    const QString password = settings.localSignInPassword();
    QString failure;
    try {
        co_await initApp();
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    // Without records the sign-in still decides where the operator goes.
    if (!failure.isNull())
        Console::writeLine(QStringLiteral("Loading the stored records failed: ") + failure);
    if (!self)
        co_return;
    co_await login(userName, password);
}

QCoro::Task<> TamsoCubit::initApp()
{
    // Everything is copied first: the holder may be gone after any suspension.
    const AppBindings bindings = m_bindings;
    const BusCliRepo repo = m_repo;
    if (!bindings.secureStorage || !bindings.appInfor)
        co_return;
    SecureStorage *storage = bindings.secureStorage; // program-wide
    AppInfor *appInfor = bindings.appInfor;          // program-wide

    // The three loads run together.
    QCoro::Task<ResState<UserModel>> userLoad = storage->loadCurrentUser();
    QCoro::Task<ResState<TamsoCliModel>> cliLoad = storage->loadTamsoCli();
    QCoro::Task<ResState<TamsoCoreModel>> coreLoad = storage->loadTamsoCore();
    const ResState<UserModel> user = co_await std::move(userLoad);
    const ResState<TamsoCliModel> cli = co_await std::move(cliLoad);
    const ResState<TamsoCoreModel> core = co_await std::move(coreLoad);

    if (user.isFailed() || cli.isFailed() || core.isFailed()) {
        // Nothing readable: work with defaults in memory, store nothing.
        const DefaultAppInfo defaults = co_await repo.initializeDefaultAppInfo();
        appInfor->userInfor = defaults.userInfor;
        appInfor->cliInfor = defaults.cliInfor;
        appInfor->coreInfor = defaults.coreInfor;
        co_return;
    }
    if (user.data() && !user.data()->userId.isEmpty()) {
        appInfor->userInfor = user.data();
        appInfor->cliInfor = cli.data();
        appInfor->coreInfor = core.data();
        co_return;
    }
    const DefaultAppInfo defaults = co_await repo.initializeDefaultAppInfo();
    co_await storage->saveCurrentUser(defaults.userInfor);
    co_await storage->saveTamsoCli(defaults.cliInfor);
    co_await storage->saveTamsoCore(defaults.coreInfor);
    appInfor->userInfor = defaults.userInfor;
    appInfor->cliInfor = defaults.cliInfor;
    appInfor->coreInfor = defaults.coreInfor;
}

QCoro::Task<> TamsoCubit::login(QString userName, QString password)
{
    const QPointer<TamsoCubit> self(this);
    const AppBindings bindings = m_bindings;
    const AppSettings fallback;
    const AppSettings &settings = bindings.settings ? *bindings.settings : fallback;
    const bool accepted = userName == settings.localSignInUserName() && password == settings.localSignInPassword();
    publish(ShowLoading{});
    if (!accepted) {
        publish(LoginFailed{QStringLiteral("Tên đăng nhập hoặc mật khẩu không hợp lệ")});
        co_return;
    }
    QString failure;
    bool failed = false;
    try {
        UserModel user;
        user.userId = userName;
        user.fullName = QStringLiteral("TamsoDozi User");
        user.birthday = JsonNumber(static_cast<std::int64_t>(QDateTime::currentMSecsSinceEpoch()));
        user.role = QStringLiteral("admin");
        user.avatar = QString();
        user.organization = QStringLiteral("TamsoDozi");
        user.accessToken = QStringLiteral("teoptp_awdta_") + QString::number(QDateTime::currentMSecsSinceEpoch());
        user.deviceInfor = QStringLiteral("Windows Desktop App");
        if (bindings.secureStorage)
            co_await bindings.secureStorage->saveCurrentUser(user);
        if (bindings.appInfor)
            bindings.appInfor->userInfor = user;
    } catch (const std::exception &error) {
        failed = true;
        failure = exceptionText(error);
    }
    if (!self)
        co_return;
    if (failed)
        publish(LoginFailed{QStringLiteral("Đăng nhập thất bại: ") + failure});
    else
        publish(LoginSuccess{});
}

QCoro::Task<> TamsoCubit::logout()
{
    const QPointer<TamsoCubit> self(this);
    const AppBindings bindings = m_bindings;
    const BusCliRepo repo = m_repo;
    publish(ShowLoading{});
    const QString basedCmd =
        bindings.appInfor && bindings.appInfor->cliInfor ? bindings.appInfor->cliInfor->basedCmd : QString();
    if (!basedCmd.isEmpty()) {
        try {
            co_await repo.disableCli(basedCmd);
        } catch (const std::exception &) {
            // Signing out goes on with the services as they are.
        }
    }
    QString failure;
    bool failed = false;
    try {
        co_await resetRecordsToDefaults();
    } catch (const std::exception &error) {
        failed = true;
        failure = exceptionText(error);
    }
    if (!self)
        co_return;
    if (failed)
        publish(TamsoError{QStringLiteral("Logout failed: ") + failure});
    else
        publish(LogoutSuccess{});
}

QCoro::Task<> TamsoCubit::resetRecordsToDefaults()
{
    const AppBindings bindings = m_bindings;
    const BusCliRepo repo = m_repo;
    if (!bindings.secureStorage || !bindings.appInfor)
        throw TextFailure(QStringLiteral("the record store is not available"));
    co_await bindings.secureStorage->delAllData();
    const DefaultAppInfo defaults = co_await repo.initializeDefaultAppInfo();
    bindings.appInfor->userInfor = defaults.userInfor;
    co_await bindings.secureStorage->saveCurrentUser(defaults.userInfor);
    bindings.appInfor->cliInfor = defaults.cliInfor;
    co_await bindings.secureStorage->saveTamsoCli(defaults.cliInfor);
    bindings.appInfor->coreInfor = defaults.coreInfor;
    co_await bindings.secureStorage->saveTamsoCore(defaults.coreInfor);
}

QCoro::Task<> TamsoCubit::uninstallTamsoCli(BusCliCubit *busCliCubit)
{
    const QPointer<TamsoCubit> self(this);
    const QPointer<BusCliCubit> installer(busCliCubit);
    const AppBindings bindings = m_bindings;
    const BusCliRepo repo = m_repo;
    const Options options = m_options;
    publish(ShowLoading{});
    bool failed = false;
    try {
        if (!bindings.appInfor || !bindings.appInfor->cliInfor)
            throw TextFailure(QStringLiteral("no CLI record"));
        const TamsoCliModel cli = *bindings.appInfor->cliInfor;
        co_await repo.uninstallCli(cli.basedCmd);
        co_await pause(options.uninstallPause);
        const bool deleted = co_await repo.deleteDirectory(cli.installationDir);
        if (!deleted && options.showErrorDialog) {
            const QString message =
                QStringLiteral("Không thể xóa thư mục cài đặt nay. Vui lòng xóa thư mục này thủ công.");
            const QString title = QStringLiteral("Xóa thất bại");
            QCoro::Task<> dialog = options.showErrorDialog(message, title, cli.installationDir);
            co_await std::move(dialog);
        }
        co_await resetRecordsToDefaults();
        if (installer)
            installer->publishUninstallCliDone();
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        publish(UninstallCliFailed{});
    publish(UninstallCliServiceDone{});
}

QCoro::Task<TamsoCubit::DispatcherOutcome>
TamsoCubit::runDispatcherAndProbes(QString commandPath, QString currentToolVersion, QString appVersion)
{
    const QPointer<TamsoCubit> self(this);
    const AppBindings bindings = m_bindings;
    const BusCliRepo repo = m_repo;
    const Options options = m_options;

    qint64 processId = 0;
    QString programFolder;
    if (bindings.platform && bindings.platform->processInfo) {
        processId = bindings.platform->processInfo->processId();
        programFolder =
            QFileInfo(QString::fromStdString(bindings.platform->processInfo->executablePath())).absolutePath();
    }
    const ResultMap dispatcher = co_await repo.updateDispatcher(commandPath, processId, appVersion, programFolder);
    DispatcherOutcome outcome;
    if (dispatcher.value(QStringLiteral("hasUpdate")).toBool()) {
        QString message = dispatcher.value(QStringLiteral("message")).toString();
        if (message.isEmpty())
            message = QStringLiteral("Update request sent. The app will restart if a newer dispatcher package is "
                                     "available.");
        if (self)
            publish(CheckUpdateComplete{message});
        outcome.handedOver = true;
        co_await pause(options.handOverPause);
        // The restarted program must not find this one's lock still fresh.
        co_await SingleInstanceManager::instance().cleanup();
        if (bindings.programExit)
            bindings.programExit->exit(0);
        co_return outcome;
    }
    outcome.toolUpdate = co_await repo.probeTamsoBusCliUpdateNeeded(commandPath, commandPath, currentToolVersion);
    outcome.coreUpdate = co_await repo.probeTamsoCoreUpdateNeeded(commandPath);
    co_return outcome;
}

QCoro::Task<> TamsoCubit::checkUpdate()
{
    const QPointer<TamsoCubit> self(this);
    const AppBindings bindings = m_bindings;
    const BusCliRepo repo = m_repo;
    publish(ShowLoading{});

    // The outcome is decided in the try block and published after it.
    std::optional<TamsoState> finalState;
    std::optional<QString> newCoreVersion;
    try {
        if (!bindings.appInfor || !bindings.appInfor->cliInfor)
            throw TextFailure(QStringLiteral("no CLI record"));
        AppInfor *appInfor = bindings.appInfor; // program-wide
        const QString installationDir = appInfor->cliInfor->installationDir;
        QString commandPath = appInfor->cliInfor->basedCmd;
        const QString targetTool = normalized(kTargetToolVersion);
        const QString targetCore = normalized(kTargetCoreVersion);

        const std::optional<QString> reported = co_await repo.getTamsoCliReportedVersion(commandPath);
        QString currentTool;
        if (reported)
            currentTool = normalized(*reported);
        else if (appInfor->cliInfor)
            currentTool = appInfor->cliInfor->version;
        const QString appVersion = programVersion(bindings);

        const bool legacy = isOlder(normalized(currentTool), targetTool);
        bool toolUpdate = false;
        bool coreUpdate = false;
        bool dispatcherRan = false;
        bool updated = false;
        if (legacy) {
            toolUpdate = isOlder(normalized(currentTool), targetTool);
            const QString storedCore = appInfor->coreInfor ? appInfor->coreInfor->version : QString();
            coreUpdate = isOlder(normalized(storedCore), targetCore);
        } else {
            const DispatcherOutcome dispatcher = co_await runDispatcherAndProbes(commandPath, currentTool, appVersion);
            if (dispatcher.handedOver)
                co_return;
            dispatcherRan = true;
            toolUpdate = dispatcher.toolUpdate;
            coreUpdate = dispatcher.coreUpdate;
        }

        if (!toolUpdate && !coreUpdate) {
            finalState = CheckUpdateAllLatest{};
        } else {
            if (legacy && toolUpdate) {
                const ResultMap upgrade = co_await repo.upgradeTamsoBusCliViaZip(installationDir);
                if (!upgrade.value(QStringLiteral("success")).toBool()) {
                    QString message = upgrade.value(QStringLiteral("message")).toString();
                    throw CheckUpdateFailure(message.isEmpty() ? QStringLiteral("Update Tamso CLI failed") : message);
                }
                commandPath = upgrade.value(QStringLiteral("newBasedCmd")).toString();
                if (appInfor->cliInfor) {
                    appInfor->cliInfor->basedCmd = commandPath;
                    appInfor->cliInfor->version = kTargetToolVersion;
                    co_await bindings.secureStorage->saveTamsoCli(*appInfor->cliInfor);
                }
                const std::optional<QString> afterUpgrade = co_await repo.getTamsoCliReportedVersion(commandPath);
                currentTool = afterUpgrade ? normalized(*afterUpgrade)
                                           : (appInfor->cliInfor ? appInfor->cliInfor->version : QString());
                if (!isOlder(normalized(currentTool), targetTool) && !dispatcherRan) {
                    const DispatcherOutcome dispatcher =
                        co_await runDispatcherAndProbes(commandPath, currentTool, appVersion);
                    if (dispatcher.handedOver)
                        co_return;
                    dispatcherRan = true;
                }
                updated = true;
            }

            const bool stillLegacy = isOlder(normalized(currentTool), targetTool);
            if (!stillLegacy && toolUpdate) {
                std::optional<QString> stepFailure;
                try {
                    const ResultMap cliUpdate =
                        co_await repo.updateTamsoBusCliViaCliUpdate(commandPath, commandPath, currentTool);
                    if (cliUpdate.value(QStringLiteral("hasUpdate")).toBool()) {
                        const std::optional<QString> afterUpdate =
                            co_await repo.getTamsoCliReportedVersion(commandPath);
                        if (appInfor->cliInfor) {
                            if (afterUpdate && !afterUpdate->isEmpty())
                                appInfor->cliInfor->version = normalized(*afterUpdate);
                            co_await bindings.secureStorage->saveTamsoCli(*appInfor->cliInfor);
                        }
                        updated = true;
                    }
                } catch (const std::exception &error) {
                    stepFailure = exceptionText(error);
                }
                if (stepFailure)
                    throw CheckUpdateFailure(*stepFailure);
            }

            if (coreUpdate) {
                if (stillLegacy) {
                    const ResultMap reinit = co_await repo.reInitTamsoCore(commandPath);
                    if (!reinit.value(QStringLiteral("success")).toBool()) {
                        QString message = reinit.value(QStringLiteral("message")).toString();
                        throw CheckUpdateFailure(message.isEmpty() ? QStringLiteral("Update Tamso Core failed")
                                                                   : message);
                    }
                } else {
                    co_await repo.updateTamsoCoreViaCliUpdate(commandPath);
                }
                if (appInfor->coreInfor) {
                    appInfor->coreInfor->version = kTargetCoreVersion;
                    co_await bindings.secureStorage->saveTamsoCore(*appInfor->coreInfor);
                }
                newCoreVersion = kTargetCoreVersion;
                updated = true;
            }
            if (updated)
                finalState = CheckUpdateComplete{QStringLiteral("Updates completed.")};
            else
                finalState = CheckUpdateAllLatest{};
        }
    } catch (const CheckUpdateFailure &failure) {
        finalState = TamsoError{failure.text()};
    } catch (const std::exception &error) {
        finalState = TamsoError{QStringLiteral("Check update failed: ") + exceptionText(error)};
    }
    if (!self)
        co_return;
    if (newCoreVersion)
        publish(TamsoCoreServiceUpdated{*newCoreVersion});
    publish(*finalState);
}

void TamsoCubit::close()
{
    if (m_bindings.coreTokens)
        m_bindings.coreTokens->clear();
}
