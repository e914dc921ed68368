#include "home/logic/tamso_core/TamsoCoreCubit.h"

#include "common/AppException.h"
#include "common/Console.h"
#include "common/SecureStorage.h"

#include <QPointer>

namespace {

template <typename T> QString failureMessage(const ResState<T> &result, const char *fallback)
{
    return result.error() ? result.error()->message : QString::fromUtf8(fallback);
}

// The stored text under `key`, when the read succeeded and it is not empty.
std::optional<QString> storedCredential(const ResState<SecureStorage::TextMap> &result, const char *key)
{
    if (!result.isSuccess() || !result.data())
        return std::nullopt;
    const std::optional<QString> value = result.data()->value(QLatin1String(key));
    if (!value || value->isEmpty())
        return std::nullopt;
    return value;
}

} // namespace

TamsoCoreCubit::TamsoCoreCubit(const AppBindings &bindings, QObject *parent)
    : StateHolder(QStringLiteral("TamsoCoreCubit"), TamsoCoreInitial{}, parent)
    , m_storage(bindings.secureStorage)
    , m_repo(bindings)
{}

QCoro::Task<> TamsoCoreCubit::login(QString phoneNumber, QString password)
{
    const QPointer<TamsoCoreCubit> self(this);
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
        const LoginResponseModel tokens = result.data().value_or(LoginResponseModel{});
        const QString phoneKey = QString::fromLatin1(SecureStorage::kPhoneNumber);
        const QString passwordKey = QString::fromLatin1(SecureStorage::kPassword);
        co_await storage->writeData(phoneKey, phoneNumber);
        if (!self)
            co_return;
        co_await storage->writeData(passwordKey, password);
        if (!self)
            co_return;
        co_await storage->saveAccessToken(tokens.accessToken);
        if (!self)
            co_return;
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
        const QString phoneKey = QString::fromLatin1(SecureStorage::kPhoneNumber);
        const QString passwordKey = QString::fromLatin1(SecureStorage::kPassword);
        const ResState<SecureStorage::TextMap> phone = co_await storage->loadData(phoneKey);
        if (!self)
            co_return;
        const ResState<SecureStorage::TextMap> password = co_await storage->loadData(passwordKey);
        if (!self)
            co_return;
        const std::optional<QString> storedPhone = storedCredential(phone, SecureStorage::kPhoneNumber);
        const std::optional<QString> storedPassword = storedCredential(password, SecureStorage::kPassword);
        if (!storedPhone || !storedPassword) {
            publish(TamsoCoreInitial{});
            co_return;
        }
        co_await login(*storedPhone, *storedPassword);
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
        if (result.isSuccess())
            publish(KepwareDevicesLoaded(result.data().value_or(QList<KepwareDevice>())));
        else
            publish(KepwareDevicesLoadFailed{failureMessage(result, "Failed to load devices")});
        co_return;
    } catch (const std::exception &error) {
        raised = exceptionText(error);
    }
    if (self)
        publish(KepwareDevicesLoadFailed{QStringLiteral("Failed to load devices: ") + *raised});
}

QCoro::Task<bool> TamsoCoreCubit::createKepwareDevice(QString deviceId, int port, bool silent)
{
    const QPointer<TamsoCoreCubit> self(this);
    const TamsoCoreRepo repo = m_repo;
    if (!silent)
        publish(ShowLoading{});
    std::optional<QString> raised;
    try {
        const ResState<KepwareDevice> result = co_await repo.createKepwareDevice(deviceId, port);
        const bool created = result.isSuccess() && result.data().has_value();
        if (!self || silent)
            co_return created;
        if (created)
            publish(KepwareDeviceCreated(*result.data()));
        else
            publish(KepwareDeviceCreateFailed{failureMessage(result, "Failed to create device")});
        co_return created;
    } catch (const std::exception &error) {
        raised = exceptionText(error);
    }
    if (self && !silent)
        publish(KepwareDeviceCreateFailed{QStringLiteral("Failed to create device: ") + *raised});
    co_return false;
}

QCoro::Task<bool> TamsoCoreCubit::updateKepwareDevicePort(QString deviceId, int port, bool silent)
{
    const QPointer<TamsoCoreCubit> self(this);
    const TamsoCoreRepo repo = m_repo;
    if (!silent)
        publish(ShowLoading{});
    std::optional<QString> raised;
    try {
        const ResState<KepwareDevice> result = co_await repo.updateKepwareDevicePort(deviceId, port);
        const bool updated = result.isSuccess() && result.data().has_value();
        if (!self || silent)
            co_return updated;
        if (updated)
            publish(KepwareDevicePortUpdated(*result.data()));
        else
            publish(KepwareDevicePortUpdateFailed{failureMessage(result, "Failed to update device port")});
        co_return updated;
    } catch (const std::exception &error) {
        raised = exceptionText(error);
    }
    if (self && !silent)
        publish(KepwareDevicePortUpdateFailed{QStringLiteral("Failed to update device port: ") + *raised});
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
