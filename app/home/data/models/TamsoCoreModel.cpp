/*
 * Converts the core record to and from its JSON object, to one line of text and to a hash. The
 * record is the CLI fields plus database, MQTT, OTA and app settings. fromJson and toJson use the
 * same eighteen keys. The text line leaves out the two secret fields, but the hash takes in every
 * field.
 */
#include "home/data/models/TamsoCoreModel.h"

#include "home/data/models/JsonFields.h"

#include <QStringList>

using namespace JsonFields;

TamsoCoreModel TamsoCoreModel::fromJson(const nlohmann::ordered_json &json)
{
    requireObject(json, "TamsoCoreModel");
    TamsoCoreModel core;
    core.version = readText(json, "version");
    core.userId = readText(json, "user_id");
    core.isInit = readBool(json, "is_init");
    core.autoEnable = readBool(json, "auto_enable");
    core.installationDir = readText(json, "installation_dir");
    core.basedCmd = readText(json, "basedCmd");
    core.dbUsername = readText(json, "dbUsername");
    core.dbPassword = readText(json, "dbPassword");
    core.dbName = readText(json, "dbName");
    core.dbHost = readText(json, "dbHost");
    core.dbStorage = readText(json, "dbStorage");
    // The three ports are read with readNumber into their own type, whose toJson and toString
    // write them back out below.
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
    // ordered_json keeps keys in insertion order, so the written object lists them exactly in the
    // order of the assignments below.
    nlohmann::ordered_json json;
    json["version"] = JsonFields::toJson(version);
    json["user_id"] = JsonFields::toJson(userId);
    json["is_init"] = isInit;
    json["auto_enable"] = autoEnable;
    json["installation_dir"] = JsonFields::toJson(installationDir);
    json["basedCmd"] = JsonFields::toJson(basedCmd);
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
    // dbPassword and otaAccessToken are left out, so the text holds sixteen of the eighteen
    // fields, in the order toJson writes them.
    const QStringList fields{version,
                             userId,
                             toText(isInit),
                             toText(autoEnable),
                             installationDir,
                             basedCmd,
                             dbUsername,
                             dbName,
                             dbHost,
                             dbStorage,
                             dbPort.toString(),
                             mqttPort.toString(),
                             maskMqttPort.toString(),
                             mqttHost,
                             otaUrl,
                             appUrl};
    // As in the CLI record, the join leaves no separator after the last field, so a trailing ", "
    // is added by hand.
    return fields.join(QStringLiteral(", ")) + QStringLiteral(", ");
}

size_t qHash(const TamsoCoreModel &core, size_t seed)
{
    // Unlike the text line, the hash takes all eighteen fields, secrets included, so records that
    // differ only in a password or token give it different input.
    return qHashMulti(seed, core.version, core.userId, core.isInit, core.autoEnable, core.installationDir,
                      core.basedCmd, core.dbUsername, core.dbPassword, core.dbName, core.dbHost, core.dbStorage,
                      core.dbPort, core.mqttPort, core.maskMqttPort, core.mqttHost, core.otaUrl, core.otaAccessToken,
                      core.appUrl);
}
