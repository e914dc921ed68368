/*
 * Converts the CLI record to and from its JSON object, to one line of text and to a hash; all four
 * cover the same six fields. The JSON keys mix snake case with one camel-case key ("basedCmd").
 */
#include "home/data/models/TamsoCliModel.h"

#include "home/data/models/JsonFields.h"

#include <QStringList>

using namespace JsonFields;

TamsoCliModel TamsoCliModel::fromJson(const nlohmann::ordered_json &json)
{
    requireObject(json, "TamsoCliModel");
    TamsoCliModel cli;
    cli.version = readText(json, "version");
    cli.userId = readText(json, "user_id");
    cli.isInit = readBool(json, "is_init");
    cli.autoEnable = readBool(json, "auto_enable");
    cli.installationDir = readText(json, "installation_dir");
    cli.basedCmd = readText(json, "basedCmd");
    return cli;
}

nlohmann::ordered_json TamsoCliModel::toJson() const
{
    nlohmann::ordered_json json;
    json["version"] = JsonFields::toJson(version);
    json["user_id"] = JsonFields::toJson(userId);
    // The two flags go into the JSON as plain booleans, while the text fields pass through
    // JsonFields::toJson.
    json["is_init"] = isInit;
    json["auto_enable"] = autoEnable;
    json["installation_dir"] = JsonFields::toJson(installationDir);
    json["basedCmd"] = JsonFields::toJson(basedCmd);
    return json;
}

QString TamsoCliModel::toString() const
{
    const QStringList fields{version, userId, toText(isInit), toText(autoEnable), installationDir, basedCmd};
    // The join puts no separator after the last field, so one more ", " is added: six fields give
    // five inner separators plus a trailing one.
    return fields.join(QStringLiteral(", ")) + QStringLiteral(", ");
}

size_t qHash(const TamsoCliModel &cli, size_t seed)
{
    return qHashMulti(seed, cli.version, cli.userId, cli.isInit, cli.autoEnable, cli.installationDir, cli.basedCmd);
}
