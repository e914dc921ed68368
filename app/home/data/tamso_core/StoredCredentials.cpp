/*
 * Reads the phone number and the password from the secure store as two separate loads, and returns
 * them only as a complete pair.
 */
#include "home/data/tamso_core/StoredCredentials.h"

std::optional<QString> storedText(const ResState<SecureStorage::TextMap> &result, const char *key)
{
    // A failed read and a successful read without data are both treated as nothing stored.
    if (!result.isSuccess() || !result.data())
        return std::nullopt;
    const std::optional<QString> value = result.data()->value(QLatin1String(key));
    // An empty text is treated like a missing one, so an empty stored password never forms
    // credentials.
    if (!value || value->isEmpty())
        return std::nullopt;
    return value;
}

QCoro::Task<std::optional<LoginRequestModel>> loadStoredCredentials(SecureStorage *storage)
{
    const QString phoneKey = QString::fromLatin1(SecureStorage::kPhoneNumber);
    const QString passwordKey = QString::fromLatin1(SecureStorage::kPassword);
    const ResState<SecureStorage::TextMap> phone = co_await storage->loadData(phoneKey);
    // This load starts only after the first one finishes. Both loads run even when the first found
    // nothing.
    const ResState<SecureStorage::TextMap> password = co_await storage->loadData(passwordKey);
    const std::optional<QString> storedPhone = storedText(phone, SecureStorage::kPhoneNumber);
    const std::optional<QString> storedPassword = storedText(password, SecureStorage::kPassword);
    if (!storedPhone || !storedPassword)
        co_return std::nullopt;
    co_return LoginRequestModel{*storedPhone, *storedPassword};
}
