/*
 * Converts the command-line tool record to and from JSON, to text and to a hash. All six fields go
 * through the shared CliRecordFields helpers, which the core record also uses for its first six
 * fields.
 */
#include "common/records/TamsoCliModel.h"

#include "common/records/CliRecordFields.h"

TamsoCliModel TamsoCliModel::fromJson(const nlohmann::ordered_json &json)
{
    JsonFields::requireObject(json, "TamsoCliModel");
    TamsoCliModel cli;
    CliRecordFields::read(json, cli);
    return cli;
}

nlohmann::ordered_json TamsoCliModel::toJson() const
{
    nlohmann::ordered_json json;
    CliRecordFields::write(*this, json);
    return json;
}

QString TamsoCliModel::toString() const
{
    // Each field is followed by ", ", the last one too, so the fields "1.0", "u1" … would begin
    // "1.0, u1, " and end with a trailing separator.
    return CliRecordFields::texts(*this).join(QStringLiteral(", ")) + QStringLiteral(", ");
}

size_t qHash(const TamsoCliModel &cli, size_t seed)
{
    // Hashes the same six fields that defaulted equality compares, so equal records hash equal.
    return qHashMulti(seed, cli.version, cli.userId, cli.isInit, cli.autoEnable, cli.installationDir, cli.basedCmd);
}
