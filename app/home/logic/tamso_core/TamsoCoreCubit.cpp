/*
 * Runs the core-service sign-in and the Kepware device calls as coroutines. Each publishes
 * ShowLoading and then one result state. Before its first await, each operation copies the
 * repository (and the storage pointer) into its frame and takes a QPointer to the holder. After
 * every await it checks that pointer, so a destroyed holder is neither published to nor written
 * for. Failures arrive either as ResState errors or as exceptions. An exception is turned into
 * text inside the catch and acted on after it. Create and port change share the changeDevice
 * template.
 */
#include "home/logic/tamso_core/TamsoCoreCubit.h"

#include "common/AppException.h"
#include "common/AppLog.h"
#include "common/Console.h"
#include "common/SecureStorage.h"
#include "home/data/tamso_core/StoredCredentials.h"
#include "home/logic/tamso_core/KepwareDeviceNotice.h"

#include <QPointer>

namespace {

// Prefers the service's own error message. The fallback is used only when the ResState carries no
// error object, so a login failing without one publishes "Login failed".
template <typename T> QString failureMessage(const ResState<T> &result, const char *fallback)
{
    return result.error() ? result.error()->message : QString::fromUtf8(fallback);
}

} // namespace

TamsoCoreCubit::TamsoCoreCubit(const AppBindings &bindings, QObject *parent)
    : StateHolder(QStringLiteral("TamsoCoreCubit"), TamsoCoreInitial{}, parent)
    , m_storage(bindings.secureStorage)
    , m_repo(bindings)
{
    // Each device change the operator asked for leaves its line in the
    // operation log, as the screen's notice says it.
    if (AppLog *operationLog = bindings.appLog) {
        // Runs on every state change, but only the device create, port change and delete results
        // and their failures yield a notice. Each of those adds exactly one log line, and silent
        // changes publish nothing, so they log nothing.
        connect(this, &StateHolderBase::stateChanged, this, [this, operationLog] {
            if (const std::optional<KepwareDeviceNotice> notice = kepwareDeviceNoticeOf(state()))
                operationLog->append(notice->text + QLatin1Char('\n'));
        });
    }
}

QCoro::Task<> TamsoCoreCubit::login(QString phoneNumber, QString password)
{
    // Taken before the first suspension: afterwards `this` may be gone, and only this pointer can
    // tell.
    const QPointer<TamsoCoreCubit> self(this);
    // Copied into the frame so that later steps never read members of a holder that may have been
    // destroyed meanwhile.
    const TamsoCoreRepo repo = m_repo;
    SecureStorage *storage = m_storage;
    publish(ShowLoading{});
    std::optional<QString> raised;
    try {
        const LoginRequestModel credentials{phoneNumber, password};
        const ResState<LoginResponseModel> result = co_await repo.login(credentials);
        if (!self)
            co_return;
        if (result.isFailed()) {
            publish(LoginTamsoCoreFailed{failureMessage(result, "Login failed")});
            co_return;
        }
        // A success without data falls back to default-constructed tokens, and those are what get
        // stored.
        const LoginResponseModel tokens = result.data().value_or(LoginResponseModel{});
        const QString phoneKey = QString::fromLatin1(SecureStorage::kPhoneNumber);
        const QString passwordKey = QString::fromLatin1(SecureStorage::kPassword);
        // Phone, password, access token and optional refresh token are written one after another,
        // each followed by a holder check. If the holder goes midway, the earlier writes stay and
        // LoginTamsoCoreSuccess is never published.
        co_await storage->writeData(phoneKey, phoneNumber);
        if (!self)
            co_return;
        co_await storage->writeData(passwordKey, password);
        if (!self)
            co_return;
        co_await storage->saveAccessToken(tokens.accessToken);
        if (!self)
            co_return;
        // A missing or empty refresh token is simply not written; this code leaves whatever
        // storage held before as it was.
        if (tokens.refreshToken && !tokens.refreshToken->isEmpty()) {
            co_await storage->saveRefreshToken(*tokens.refreshToken);
            if (!self)
                co_return;
        }
        publish(LoginTamsoCoreSuccess{});
        co_return;
    } catch (const std::exception &error) {
        raised = exceptionText(error);
    }
    // Exceptions from the repo or the storage end here. The text reaches the console even when the
    // holder is gone, but is published only while it lives.
    Console::writeLine(QStringLiteral("❌ TamsoCoreCubit: Login exception: ") + *raised);
    if (self)
        publish(LoginTamsoCoreFailed{*raised});
}

QCoro::Task<> TamsoCoreCubit::checkLoginStatus()
{
    const QPointer<TamsoCoreCubit> self(this);
    SecureStorage *storage = m_storage;
    publish(ShowLoading{});
    std::optional<QString> raised;
    try {
        const std::optional<LoginRequestModel> credentials = co_await loadStoredCredentials(storage);
        if (!self)
            co_return;
        // No stored credentials is not an error: the holder returns to TamsoCoreInitial.
        if (!credentials) {
            publish(TamsoCoreInitial{});
            co_return;
        }
        // login publishes its own ShowLoading and result and catches its own exceptions. A
        // successful check therefore ends in LoginTamsoCoreSuccess, and only failures before this
        // call reach the TamsoCoreError branch below.
        co_await login(credentials->phoneNumber, credentials->password);
        co_return;
    } catch (const std::exception &error) {
        raised = exceptionText(error);
    }
    Console::writeLine(QStringLiteral("❌ TamsoCoreCubit: Error during login: ") + *raised);
    if (self)
        publish(TamsoCoreError{*raised});
}

QCoro::Task<> TamsoCoreCubit::getKepwareDevices()
{
    const QPointer<TamsoCoreCubit> self(this);
    const TamsoCoreRepo repo = m_repo;
    publish(ShowLoading{});
    std::optional<QString> raised;
    try {
        const ResState<QList<KepwareDevice>> result = co_await repo.getKepwareDevices();
        if (!self)
            co_return;
        // A success without data still publishes an empty list. An error coded kSessionRefusedCode
        // is set apart from every other failure.
        if (result.isSuccess())
            publish(KepwareDevicesLoaded(result.data().value_or(QList<KepwareDevice>())));
        else if (result.error() && result.error()->code == TamsoCoreRepo::kSessionRefusedCode)
            publish(KepwareSessionRefused{failureMessage(result, "Failed to load devices")});
        else
            publish(KepwareDevicesLoadFailed{failureMessage(result, "Failed to load devices")});
        co_return;
    } catch (const std::exception &error) {
        raised = exceptionText(error);
    }
    if (self)
        publish(KepwareDevicesLoadFailed{QStringLiteral("Failed to load devices: ") + *raised});
}

// This returns changeDevice's task directly, and its parameters end when it returns. The lambda
// therefore captures repo, identifier and port by value, so the copy held in changeDevice's frame
// owns them.
QCoro::Task<bool> TamsoCoreCubit::createKepwareDevice(QString deviceId, int port, bool silent)
{
    const TamsoCoreRepo repo = m_repo;
    return changeDevice<KepwareDeviceCreated, KepwareDeviceCreateFailed>(
        [repo, deviceId, port] { return repo.createKepwareDevice(deviceId, port); }, silent, "Failed to create device");
}

QCoro::Task<bool> TamsoCoreCubit::updateKepwareDevicePort(QString deviceId, int port, bool silent)
{
    const TamsoCoreRepo repo = m_repo;
    return changeDevice<KepwareDevicePortUpdated, KepwareDevicePortUpdateFailed>(
        [repo, deviceId, port] { return repo.updateKepwareDevicePort(deviceId, port); }, silent,
        "Failed to update device port");
}

// The bool is true only for a success that carries a device. It is returned even when the holder
// is gone or the call is silent, so silent callers still learn the outcome; only the publishing is
// skipped.
template <typename Changed, typename ChangeFailed>
QCoro::Task<bool> TamsoCoreCubit::changeDevice(std::function<QCoro::Task<ResState<KepwareDevice>>()> change,
                                               bool silent, const char *failureText)
{
    const QPointer<TamsoCoreCubit> self(this);
    if (!silent)
        publish(ShowLoading{});
    std::optional<QString> raised;
    try {
        const ResState<KepwareDevice> result = co_await change();
        // A success without device data counts as unchanged and, when not silent, publishes
        // ChangeFailed with the fallback text.
        const bool changed = result.isSuccess() && result.data().has_value();
        if (!self || silent)
            co_return changed;
        if (changed)
            publish(Changed(*result.data()));
        else
            publish(ChangeFailed{failureMessage(result, failureText)});
        co_return changed;
    } catch (const std::exception &error) {
        raised = exceptionText(error);
    }
    // An exception always yields false. When published, the text joins the fallback and the
    // exception, e.g. "Failed to create device: " followed by the raised message.
    if (self && !silent)
        publish(ChangeFailed{QString::fromUtf8(failureText) + QStringLiteral(": ") + *raised});
    co_return false;
}

QCoro::Task<> TamsoCoreCubit::deleteKepwareDevice(QString deviceId)
{
    const QPointer<TamsoCoreCubit> self(this);
    const TamsoCoreRepo repo = m_repo;
    publish(ShowLoading{});
    std::optional<QString> raised;
    try {
        const ResState<QString> result = co_await repo.deleteKepwareDevice(deviceId);
        if (!self)
            co_return;
        // The published identifier is the one asked for; the service's reply text is not used.
        if (result.isSuccess())
            publish(KepwareDeviceDeleted{deviceId});
        else
            publish(KepwareDeviceDeleteFailed{failureMessage(result, "Failed to delete device")});
        co_return;
    } catch (const std::exception &error) {
        raised = exceptionText(error);
    }
    if (self)
        publish(KepwareDeviceDeleteFailed{QStringLiteral("Failed to delete device: ") + *raised});
}

// No holder check and no ShowLoading, because nothing is published. Any exception becomes a plain
// false.
QCoro::Task<bool> TamsoCoreCubit::deleteKepwareDeviceSilently(QString deviceId)
{
    const TamsoCoreRepo repo = m_repo;
    try {
        const ResState<QString> result = co_await repo.deleteKepwareDevice(deviceId);
        co_return result.isSuccess();
    } catch (const std::exception &) {
        co_return false;
    }
}
