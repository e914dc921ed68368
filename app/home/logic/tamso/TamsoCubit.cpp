/*
 * Holds the application state and runs its operations as coroutines, each publishing ShowLoading
 * and then its result state. Every operation copies the bindings, repository or options into
 * locals before its first suspension and keeps a QPointer to itself, so the work can finish even
 * if the holder is destroyed meanwhile, but nothing is published afterwards. init loads or creates
 * the stored records through initApp and then signs in with the account from the settings; logout
 * and uninstall both end by clearing the store and writing the default records; checkUpdate hands
 * the work to UpdateCheck and publishes what it returns.
 */
#include "home/logic/tamso/TamsoCubit.h"

#include "common/AppException.h"
#include "common/AppSettings.h"
#include "common/Console.h"
#include "common/SecureStorage.h"
#include "common/models/AppInfor.h"
#include "common/models/DefaultAppInfo.h"
#include "home/data/tamso_core/CoreSessionTokens.h"
#include "home/logic/bus_cli/BusCliCubit.h"
#include "home/logic/shell/RunningWork.h"
#include "home/logic/tamso/UpdateCheck.h"
#include "common/models/ToolFolderOf.h"

#include <qcoro/qcorotimer.h>

#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace {

// The timer lives in the coroutine frame, so it stays alive until it fires and the pause
// completes.
QCoro::Task<> pause(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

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
    // Without settings there is no local account: the sign-in below refuses.
    const AppSettings *settings = m_bindings.settings;
    // The credentials are read before any suspension; missing settings give null strings, and
    // login then refuses every attempt because it finds no settings.
    const QString userName = settings ? settings->localSignInUserName() : QString();
    const QString password = settings ? settings->localSignInPassword() : QString();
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

    // For example, if only the core record fails to load, the stored user and CLI records are not
    // used either, and nothing is written back over the store.
    if (user.isFailed() || cli.isFailed() || core.isFailed()) {
        // Nothing readable: work with defaults in memory, store nothing.
        const DefaultAppInfo defaults = co_await repo.initializeDefaultAppInfo();
        appInfor->userInfor = defaults.userInfor;
        appInfor->cliInfor = defaults.cliInfor;
        appInfor->coreInfor = defaults.coreInfor;
        co_return;
    }
    // A stored user with a non-empty id counts as an existing installation; the CLI and core
    // records are taken as loaded, whatever they hold.
    if (user.data() && !user.data()->userId.isEmpty()) {
        appInfor->userInfor = user.data();
        appInfor->cliInfor = cli.data();
        appInfor->coreInfor = core.data();
        co_return;
    }
    // Reached when the loads succeed but no user id is stored, as on a first start: the defaults
    // are stored in the order user, CLI, core, and AppInfor is set only after all three saves.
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
    const AppSettings *settings = bindings.settings; // program-wide
    // Exact, case-sensitive matches of both values against the settings.
    const bool accepted =
        settings && userName == settings->localSignInUserName() && password == settings->localSignInPassword();
    publish(ShowLoading{});
    if (!accepted) {
        publish(LoginFailed{QStringLiteral("Tên đăng nhập hoặc mật khẩu không hợp lệ")});
        co_return;
    }
    QString failure;
    bool failed = false;
    try {
        // The signed-in user is built locally; the birthday and the token suffix both come from
        // the current time in milliseconds since the epoch.
        UserModel user;
        user.userId = userName;
        user.fullName = QStringLiteral("TamsoDozi User");
        user.birthday = JsonNumber(static_cast<std::int64_t>(QDateTime::currentMSecsSinceEpoch()));
        user.role = QStringLiteral("admin");
        user.avatar = QString();
        user.organization = QStringLiteral("TamsoDozi");
        user.accessToken = QStringLiteral("teoptp_awdta_") + QString::number(QDateTime::currentMSecsSinceEpoch());
        user.deviceInfor = QStringLiteral("Windows Desktop App");
        // Without a store or AppInfor the matching step is skipped and the sign-in still publishes
        // LoginSuccess.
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
    const QString basedCmd = toolFolderOf(bindings.appInfor);
    // An empty tool folder means there is no tool to disable, so the records are reset straight
    // away.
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
        // A failure here becomes TamsoError prefixed "Logout failed: ", while a failure to disable
        // the tool above is ignored.
        co_await resetRecordsToDefaults(bindings, repo);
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

// Static and given copies, so it reads no member of a holder that may be gone. Each record is put
// into AppInfor just before its save; if a save throws, the records after it keep their previous
// values in AppInfor.
QCoro::Task<> TamsoCubit::resetRecordsToDefaults(AppBindings bindings, BusCliRepo repo)
{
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
    // The entry is held in a local, so it lasts until this coroutine ends, whichever path it
    // takes.
    const RunningWork::Entry uninstalling = RunningWork::begin(bindings.runningWork, RunningWorkKind::Uninstall);
    publish(ShowLoading{});
    bool failed = false;
    try {
        if (!bindings.appInfor || !bindings.appInfor->cliInfor)
            throw TextFailure(QStringLiteral("no CLI record"));
        // Copied, because the reset below replaces the record in AppInfor.
        const TamsoCliModel cli = *bindings.appInfor->cliInfor;
        co_await repo.uninstallCli(cli.basedCmd);
        co_await pause(options.uninstallPause);
        const bool deleted = co_await repo.deleteDirectory(cli.installationDir);
        // A folder that could not be deleted is reported only when a dialog is set; the flow waits
        // for the dialog to close and then resets the records anyway.
        if (!deleted && options.showErrorDialog) {
            const QString message =
                QStringLiteral("Không thể xóa thư mục cài đặt nay. Vui lòng xóa thư mục này thủ công.");
            const QString title = QStringLiteral("Xóa thất bại");
            QCoro::Task<> dialog = options.showErrorDialog(message, title, cli.installationDir);
            co_await std::move(dialog);
        }
        co_await resetRecordsToDefaults(bindings, repo);
        // Skipped when the BusCliCubit was destroyed during the uninstall.
        if (installer)
            installer->publishUninstallCliDone();
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self)
        co_return;
    // A failure publishes UninstallCliFailed followed by UninstallCliServiceDone; success
    // publishes only UninstallCliServiceDone.
    if (failed)
        publish(UninstallCliFailed{});
    publish(UninstallCliServiceDone{});
}

QCoro::Task<> TamsoCubit::checkUpdate()
{
    const QPointer<TamsoCubit> self(this);
    const RunningWork::Entry updating = RunningWork::begin(m_bindings.runningWork, RunningWorkKind::Update);
    publish(ShowLoading{});
    // Captures only the QPointer, so a hand-over notice that arrives after the holder is gone is
    // dropped.
    const auto onHandOver = [self](const QString &message) {
        if (self)
            self->publish(CheckUpdateComplete{message});
    };
    const UpdateCheck check(m_bindings, m_repo, QPointer<QObject>(this), m_options.handOverPause, onHandOver);
    QCoro::Task<UpdateCheck::Outcome> running = check.run();
    const UpdateCheck::Outcome outcome = co_await std::move(running);
    // No final state means the run handed over to the dispatcher or stopped, so nothing more is
    // published.
    if (!self || !outcome.finalState)
        co_return;
    // The core version notice comes before the final state, so the final state is the last one
    // published.
    if (outcome.newCoreVersion)
        publish(TamsoCoreServiceUpdated{*outcome.newCoreVersion});
    publish(*outcome.finalState);
}

void TamsoCubit::close()
{
    if (m_bindings.coreTokens)
        m_bindings.coreTokens->clear();
}
