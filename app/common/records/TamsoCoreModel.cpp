/*
 * Converts the core-service record to and from JSON, to text and to a hash. The six fields it
 * shares with the CLI record go through CliRecordFields first. The database, broker and address
 * fields then follow under their own keys, in the same order in reading and in writing.
 */
#include "common/records/TamsoCoreModel.h"

#include "common/records/CliRecordFields.h"

using namespace JsonFields;

TamsoCoreModel TamsoCoreModel::fromJson(const nlohmann::ordered_json &json)
{
    // A value that is not an object is refused before any field is read, so no partly filled
    // record is returned.
    requireObject(json, "TamsoCoreModel");
    TamsoCoreModel core;
    CliRecordFields::read(json, core);
    core.dbUsername = readText(json, "dbUsername");
    core.dbPassword = readText(json, "dbPassword");
    core.dbName = readText(json, "dbName");
    core.dbHost = readText(json, "dbHost");
    core.dbStorage = readText(json, "dbStorage");
    // The three ports are JsonNumber values, read with readNumber and written back through their
    // own toJson rather than JsonFields::toJson.
    core.dbPort = readNumber(json, "dbPort");
    core.mqttPort = readNumber(json, "mqttPort");
    core.maskMqttPort = readNumber(json, "maskMqttPort");
    core.mqttHost = readText(json, "mqttHost");
    core.otaUrl = readText(json, "otaUrl");
    core.otaAccessToken = readText(json, "otaAccessToken");
    core.appUrl = readText(json, "appUrl");
    return core;
}

nlohmann::ordered_json TamsoCoreModel::toJson() const
{
    nlohmann::ordered_json json;
    // Because ordered_json keeps insertion order, the stored object lists the shared CLI keys
    // first and then the keys below in this order.
    CliRecordFields::write(*this, json);
    json["dbUsername"] = JsonFields::toJson(dbUsername);
    json["dbPassword"] = JsonFields::toJson(dbPassword);
    json["dbName"] = JsonFields::toJson(dbName);
    json["dbHost"] = JsonFields::toJson(dbHost);
    json["dbStorage"] = JsonFields::toJson(dbStorage);
    json["dbPort"] = dbPort.toJson();
    json["mqttPort"] = mqttPort.toJson();
    json["maskMqttPort"] = maskMqttPort.toJson();
    json["mqttHost"] = JsonFields::toJson(mqttHost);
    json["otaUrl"] = JsonFields::toJson(otaUrl);
    json["otaAccessToken"] = JsonFields::toJson(otaAccessToken);
    json["appUrl"] = JsonFields::toJson(appUrl);
    return json;
}

QString TamsoCoreModel::toString() const
{
    // dbPassword and otaAccessToken are not appended, while the hash below still covers them.
    QStringList fields = CliRecordFields::texts(*this);
    fields << dbUsername << dbName << dbHost << dbStorage << dbPort.toString() << mqttPort.toString()
           << maskMqttPort.toString() << mqttHost << otaUrl << appUrl;
    return fields.join(QStringLiteral(", ")) + QStringLiteral(", ");
}

size_t qHash(const TamsoCoreModel &core, size_t seed)
{
    // Covers all eighteen fields, the two secrets included, matching defaulted equality.
    return qHashMulti(seed, core.version, core.userId, core.isInit, core.autoEnable, core.installationDir,
                      core.basedCmd, core.dbUsername, core.dbPassword, core.dbName, core.dbHost, core.dbStorage,
                      core.dbPort, core.mqttPort, core.maskMqttPort, core.mqttHost, core.otaUrl, core.otaAccessToken,
                      core.appUrl);
}
