#pragma once

#include "common/records/JsonNumber.h"

#include <QString>

#include <nlohmann/json.hpp>

// The core-service record, stored under "tamso_core": the six fields of the
// CLI record, then the database, broker and address settings. `version`,
// `installationDir` and `basedCmd` are changed in place on the copy held by
// AppInfor before it is stored again.
struct TamsoCoreModel
{
    QString version;
    QString userId;
    bool isInit = false;
    bool autoEnable = false;
    QString installationDir;
    QString basedCmd;
    QString dbUsername;
    QString dbPassword;
    QString dbName;
    QString dbHost;
    QString dbStorage;
    JsonNumber dbPort;
    JsonNumber mqttPort;
    JsonNumber maskMqttPort;
    QString mqttHost;
    QString otaUrl;
    QString otaAccessToken;
    QString appUrl;

    // Throws JsonFormatError on a value of the wrong JSON type.
    static TamsoCoreModel fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
    // Every field but the two secrets, each followed by ", ".
    QString toString() const;

    friend bool operator==(const TamsoCoreModel &, const TamsoCoreModel &) = default;
};

size_t qHash(const TamsoCoreModel &core, size_t seed = 0);
