#pragma once

#include "common/ResState.h"
#include "common/records/AppPortConfigModel.h"
#include "common/records/DnsPortConfigModel.h"
#include "common/records/FleetBrokerCredentials.h"
#include "common/records/KepwareLastImportRecord.h"
#include "common/records/TamsoCliModel.h"
#include "common/records/TamsoCoreModel.h"
#include "common/records/UserModel.h"

#include <qcoro/qcorotask.h>

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <string>

namespace platform {
class SecretStore;
}

// The records, credentials and tokens kept between runs, in the platform's
// encrypted key-value store. No operation throws: each answers a ResState.
// Holds nothing but the store handle, so any number of instances may share one
// store.
class SecureStorage
{
public:
    // Raw text results: key -> value, std::nullopt where nothing is stored.
    using TextMap = QMap<QString, std::optional<QString>>;

    static constexpr const char *kTamsoCore = "tamso_core";
    static constexpr const char *kTamsoCli = "tamso_cli";
    static constexpr const char *kUserInfor = "user_infor";
    static constexpr const char *kAppPortConfig = "app_port_config";
    static constexpr const char *kDnsPortConfig = "dns_port_config";
    static constexpr const char *kAccessToken = "accessToken";
    static constexpr const char *kRefreshToken = "refreshToken";
    static constexpr const char *kPhoneNumber = "phoneNumber";
    static constexpr const char *kPassword = "password";
    static constexpr const char *kFleetBrokerCredentials = "fleet_broker_credentials";
    static constexpr const char *kKepwareLastImport = "kepware_last_import";

    // `store` must outlive this object.
    explicit SecureStorage(platform::SecretStore &store);

    // --- Raw texts -----------------------------------------------------------
    QCoro::Task<ResState<TextMap>> writeData(QString key, QString value);
    // Clears the whole store when it is found corrupted.
    QCoro::Task<ResState<TextMap>> loadData(QString key);
    // Reads like loadData but leaves a corrupted store as it is: for looking
    // at the store without changing it.
    QCoro::Task<ResState<TextMap>> peekData(QString key);
    QCoro::Task<ResState<TextMap>> delAllData();
    QCoro::Task<ResState<TextMap>> saveAccessToken(QString token);
    QCoro::Task<ResState<TextMap>> saveRefreshToken(QString token);
    QCoro::Task<ResState<TextMap>> getAccessToken();
    QCoro::Task<ResState<TextMap>> getRefreshToken();

    // --- Records -------------------------------------------------------------
    // Success with an empty map, or failure without an error.
    QCoro::Task<ResState<QVariantMap>> saveTamsoCore(TamsoCoreModel record);
    QCoro::Task<ResState<QVariantMap>> saveTamsoCli(TamsoCliModel record);
    QCoro::Task<ResState<QVariantMap>> saveCurrentUser(UserModel record);
    QCoro::Task<ResState<QVariantMap>> saveAppPortConfig(AppPortConfigModel record);
    QCoro::Task<ResState<QVariantMap>> saveDnsPortConfig(DnsPortConfigModel record);
    QCoro::Task<ResState<QVariantMap>> saveFleetBrokerCredentials(FleetBrokerCredentials record);
    QCoro::Task<ResState<QVariantMap>> saveKepwareLastImport(KepwareLastImportRecord record);
    // Success without data when nothing is stored under the key.
    QCoro::Task<ResState<TamsoCoreModel>> loadTamsoCore();
    QCoro::Task<ResState<TamsoCliModel>> loadTamsoCli();
    QCoro::Task<ResState<UserModel>> loadCurrentUser();
    QCoro::Task<ResState<AppPortConfigModel>> loadAppPortConfig();
    QCoro::Task<ResState<DnsPortConfigModel>> loadDnsPortConfig();
    QCoro::Task<ResState<FleetBrokerCredentials>> loadFleetBrokerCredentials();
    QCoro::Task<ResState<KepwareLastImportRecord>> loadKepwareLastImport();

private:
    // Clears a store found corrupted, telling the console what happened.
    void clearCorruptedStore();
    // Writes; a corrupted store is cleared first and the write tried once more.
    void writeRecoveringCorruption(const std::string &key, const std::string &value);
    ResState<TextMap> saveText(const QString &key, const QString &value, const QString &messagePrefix);
    ResState<TextMap> readText(const QString &key, const QString &messagePrefix);
    ResState<QVariantMap> saveRecord(const char *key, const nlohmann::ordered_json &json);
    template <typename Record> ResState<Record> loadRecord(const char *key, const QString &messagePrefix);

    platform::SecretStore &m_store;
};
