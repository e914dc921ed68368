/*
 * Wraps the platform secret store so that every read and write answers a ResState instead of
 * throwing. Raw texts pass through saveText and readText; typed records pass through saveRecord
 * and loadRecord, which turn them into and out of JSON text with nlohmann's ordered_json. Writes
 * go through writeRecoveringCorruption, which clears a store that reports itself corrupted and
 * then writes again. Of the reads, only loadData clears a corrupted store; readText and loadRecord
 * report the error instead. Each failure message is a caller-specific prefix followed by
 * errorText's text for the caught exception.
 */
#include "common/SecureStorage.h"

#include "common/AppException.h"
#include "common/Console.h"
#include "platform/SecretStore.h"

namespace {

// Every failure built in this file uses the same first two fields, 0 and std::nullopt, and differs
// only in its message.
AppError errorWithMessage(const QString &message)
{
    return AppError{0, std::nullopt, message};
}

// The text of whatever a store call or a record read threw. A JSON parse error
// is reduced to its position: its own text quotes the stored value, which may
// be a secret.
QString errorText(std::exception_ptr error)
{
    try {
        // Rethrowing is how the exception's type is reached from an exception_ptr. The catch
        // clauses run from most to least specific, so a parse_error is caught before the
        // std::exception it derives from.
        std::rethrow_exception(error);
    } catch (const nlohmann::ordered_json::parse_error &parseError) {
        return QStringLiteral("stored text is not valid JSON (at byte %1)").arg(parseError.byte);
    } catch (const std::exception &other) {
        return exceptionText(other);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

std::optional<QString> toQString(const std::optional<std::string> &value)
{
    // Keeps absence distinct from an empty text: a missing key stays std::nullopt rather than
    // becoming an empty QString.
    if (!value)
        return std::nullopt;
    return QString::fromStdString(*value);
}

} // namespace

SecureStorage::SecureStorage(platform::SecretStore &store)
    : m_store(store)
{}

QCoro::Task<ResState<SecureStorage::TextMap>> SecureStorage::writeData(QString key, QString value)
{
    // Nothing here awaits: the write finishes synchronously, and the task only carries its result,
    // with the key in any failure message.
    co_return saveText(key, value, QStringLiteral("SecureStorage writeRes %1: ").arg(key));
}

QCoro::Task<ResState<SecureStorage::TextMap>> SecureStorage::loadData(QString key)
{
    std::optional<std::string> value;
    try {
        value = m_store.read(key.toStdString());
    } catch (const platform::SecretStoreCorrupted &) {
        // Unlike peekData, a corrupted store is wiped here, and the caller gets a restart message
        // instead of the value.
        clearCorruptedStore();
        co_return ResFailed<TextMap>(
            errorWithMessage(QStringLiteral("SecureStorage corrupted, data cleared. Please restart app.")));
    } catch (...) {
        co_return ResFailed<TextMap>(errorWithMessage(
            QStringLiteral("SecureStorage loadRes %1 : %2").arg(key, errorText(std::current_exception()))));
    }
    // A missing key is a failure here, whereas peekData and the token getters answer success with
    // std::nullopt for it.
    if (!value)
        co_return ResFailed<TextMap>(
            errorWithMessage(QStringLiteral("SecureStorage cannot load data with key: %1").arg(key)));
    // The map holds only the requested key, for example {"theme": "dark"} for loadData("theme").
    co_return ResSuccess<TextMap>(TextMap{{key, toQString(value)}});
}

QCoro::Task<ResState<SecureStorage::TextMap>> SecureStorage::peekData(QString key)
{
    co_return readText(key, QStringLiteral("SecureStorage peek %1: ").arg(key));
}

QCoro::Task<ResState<SecureStorage::TextMap>> SecureStorage::delAllData()
{
    try {
        // Whatever deleteAll reports about set-aside data is not used here; success is an empty
        // map.
        m_store.deleteAll();
    } catch (...) {
        co_return ResFailed<TextMap>(errorWithMessage(
            QStringLiteral("SecureStorage delAll catch error: %1").arg(errorText(std::current_exception()))));
    }
    co_return ResSuccess<TextMap>(TextMap{});
}

QCoro::Task<ResState<SecureStorage::TextMap>> SecureStorage::saveAccessToken(QString token)
{
    // Tokens take the same path as raw texts, so a corrupted store is cleared and the token
    // written again.
    co_return saveText(QLatin1String(kAccessToken), token, QStringLiteral("SecureStorage saveAccessToken: "));
}

QCoro::Task<ResState<SecureStorage::TextMap>> SecureStorage::saveRefreshToken(QString token)
{
    co_return saveText(QLatin1String(kRefreshToken), token, QStringLiteral("SecureStorage saveRefreshToken: "));
}

QCoro::Task<ResState<SecureStorage::TextMap>> SecureStorage::getAccessToken()
{
    // Reads without clearing: a corrupted store yields a failure, and a missing token yields a
    // success holding std::nullopt.
    co_return readText(QLatin1String(kAccessToken), QStringLiteral("SecureStorage getAccessToken: "));
}

QCoro::Task<ResState<SecureStorage::TextMap>> SecureStorage::getRefreshToken()
{
    co_return readText(QLatin1String(kRefreshToken), QStringLiteral("SecureStorage getRefreshToken: "));
}

QCoro::Task<ResState<QVariantMap>> SecureStorage::saveTamsoCore(TamsoCoreModel record)
{
    // saveRecord serialises the record to JSON text; unlike saveText, a failed write carries no
    // message.
    co_return saveRecord(kTamsoCore, record.toJson());
}

QCoro::Task<ResState<QVariantMap>> SecureStorage::saveTamsoCli(TamsoCliModel record)
{
    co_return saveRecord(kTamsoCli, record.toJson());
}

QCoro::Task<ResState<QVariantMap>> SecureStorage::saveCurrentUser(UserModel record)
{
    co_return saveRecord(kUserInfor, record.toJson());
}

QCoro::Task<ResState<QVariantMap>> SecureStorage::saveAppPortConfig(AppPortConfigModel record)
{
    co_return saveRecord(kAppPortConfig, record.toJson());
}

QCoro::Task<ResState<QVariantMap>> SecureStorage::saveDnsPortConfig(DnsPortConfigModel record)
{
    co_return saveRecord(kDnsPortConfig, record.toJson());
}

QCoro::Task<ResState<QVariantMap>> SecureStorage::saveFleetBrokerCredentials(FleetBrokerCredentials record)
{
    co_return saveRecord(kFleetBrokerCredentials, record.toJson());
}

QCoro::Task<ResState<QVariantMap>> SecureStorage::saveKepwareLastImport(KepwareLastImportRecord record)
{
    co_return saveRecord(kKepwareLastImport, record.toJson());
}

QCoro::Task<ResState<TamsoCoreModel>> SecureStorage::loadTamsoCore()
{
    // Shares its message prefix with loadTamsoCli and loadCurrentUser.
    co_return loadRecord<TamsoCoreModel>(kTamsoCore, QStringLiteral("load storaged data catch error: "));
}

QCoro::Task<ResState<TamsoCliModel>> SecureStorage::loadTamsoCli()
{
    co_return loadRecord<TamsoCliModel>(kTamsoCli, QStringLiteral("load storaged data catch error: "));
}

QCoro::Task<ResState<UserModel>> SecureStorage::loadCurrentUser()
{
    co_return loadRecord<UserModel>(kUserInfor, QStringLiteral("load storaged data catch error: "));
}

QCoro::Task<ResState<AppPortConfigModel>> SecureStorage::loadAppPortConfig()
{
    co_return loadRecord<AppPortConfigModel>(kAppPortConfig, QStringLiteral("load App Port config data catch error: "));
}

QCoro::Task<ResState<DnsPortConfigModel>> SecureStorage::loadDnsPortConfig()
{
    co_return loadRecord<DnsPortConfigModel>(kDnsPortConfig, QStringLiteral("load DNS/Port config data catch error: "));
}

QCoro::Task<ResState<FleetBrokerCredentials>> SecureStorage::loadFleetBrokerCredentials()
{
    co_return loadRecord<FleetBrokerCredentials>(kFleetBrokerCredentials,
                                                 QStringLiteral("load fleet broker credentials catch error: "));
}

QCoro::Task<ResState<KepwareLastImportRecord>> SecureStorage::loadKepwareLastImport()
{
    co_return loadRecord<KepwareLastImportRecord>(kKepwareLastImport,
                                                  QStringLiteral("load last Kepware import catch error: "));
}

void SecureStorage::clearCorruptedStore()
{
    Console::writeLine(QStringLiteral("Detected corrupted secure storage, clearing all data"));
    try {
        // deleteAll may answer where it moved the unreadable contents; when it does, that place
        // goes to the console so it can be found.
        if (const std::optional<std::string> setAside = m_store.deleteAll())
            Console::writeLine(QStringLiteral("Unreadable secure storage kept as ") +
                               QString::fromStdString(*setAside));
    } catch (...) {
        // A failed clear is only logged, and callers continue. In writeRecoveringCorruption the
        // second write then raises any lasting failure.
        Console::writeLine(
            QStringLiteral("Failed to clear corrupted storage: %1").arg(errorText(std::current_exception())));
    }
}

void SecureStorage::writeRecoveringCorruption(const std::string &key, const std::string &value)
{
    try {
        m_store.write(key, value);
    } catch (const platform::SecretStoreCorrupted &) {
        // Nothing in a store that cannot be read is reachable any more: clear
        // it, so that this and every later write works again at once.
        clearCorruptedStore();
        // The retry has no catch of its own: if it throws, the exception reaches saveText or
        // saveRecord, which turn it into a failure.
        m_store.write(key, value);
    }
}

ResState<SecureStorage::TextMap> SecureStorage::saveText(const QString &key, const QString &value,
                                                         const QString &messagePrefix)
{
    try {
        // toStdString gives UTF-8, which is the form the store receives for both the key and the
        // value.
        writeRecoveringCorruption(key.toStdString(), value.toStdString());
    } catch (...) {
        return ResFailed<TextMap>(errorWithMessage(messagePrefix + errorText(std::current_exception())));
    }
    // On success the answer echoes the key and value just written.
    return ResSuccess<TextMap>(TextMap{{key, value}});
}

ResState<SecureStorage::TextMap> SecureStorage::readText(const QString &key, const QString &messagePrefix)
{
    try {
        // An empty optional from read becomes std::nullopt in the map, so a missing key counts as
        // a success.
        return ResSuccess<TextMap>(TextMap{{key, toQString(m_store.read(key.toStdString()))}});
    } catch (...) {
        return ResFailed<TextMap>(errorWithMessage(messagePrefix + errorText(std::current_exception())));
    }
}

ResState<QVariantMap> SecureStorage::saveRecord(const char *key, const nlohmann::ordered_json &json)
{
    try {
        // dump() without an indent gives compact JSON, and ordered_json keeps the record's field
        // order in the text.
        writeRecoveringCorruption(key, json.dump());
    } catch (...) {
        // The caught exception is not turned into a message here, unlike in saveText.
        return ResFailed<QVariantMap>();
    }
    return ResSuccess<QVariantMap>(QVariantMap{});
}

template <typename Record> ResState<Record> SecureStorage::loadRecord(const char *key, const QString &messagePrefix)
{
    try {
        const std::optional<std::string> text = m_store.read(key);
        // Nothing stored is a success without a record, so callers must tell "no data" apart from
        // a loaded record.
        if (!text)
            return ResSuccess<Record>();
        // Both a parse error and anything Record::fromJson throws land in the catch below. A parse
        // error's message shows only its byte position.
        return ResSuccess<Record>(Record::fromJson(nlohmann::ordered_json::parse(*text)));
    } catch (...) {
        return ResFailed<Record>(errorWithMessage(messagePrefix + errorText(std::current_exception())));
    }
}
