#pragma once

#include "common/records/JsonFields.h"

#include <QStringList>

// The six fields that the CLI record and the core record share, with the same
// keys and defaults, in the same order at the start of both.
namespace CliRecordFields {

template <typename Record> void read(const nlohmann::ordered_json &json, Record &record)
{
    record.version = JsonFields::readText(json, "version");
    record.userId = JsonFields::readText(json, "user_id");
    record.isInit = JsonFields::readBool(json, "is_init");
    record.autoEnable = JsonFields::readBool(json, "auto_enable");
    record.installationDir = JsonFields::readText(json, "installation_dir");
    record.basedCmd = JsonFields::readText(json, "basedCmd");
}

template <typename Record> void write(const Record &record, nlohmann::ordered_json &json)
{
    json["version"] = JsonFields::toJson(record.version);
    json["user_id"] = JsonFields::toJson(record.userId);
    json["is_init"] = record.isInit;
    json["auto_enable"] = record.autoEnable;
    json["installation_dir"] = JsonFields::toJson(record.installationDir);
    json["basedCmd"] = JsonFields::toJson(record.basedCmd);
}

// The fields as the text forms show them.
template <typename Record> QStringList texts(const Record &record)
{
    return {record.version,
            record.userId,
            JsonFields::toText(record.isInit),
            JsonFields::toText(record.autoEnable),
            record.installationDir,
            record.basedCmd};
}

} // namespace CliRecordFields
