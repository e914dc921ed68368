#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// The command-line tool record, stored under "tamso_cli". `version`,
// `installationDir` and `basedCmd` are changed in place on the copy held by
// AppInfor before it is stored again.
struct TamsoCliModel
{
    QString version;
    QString userId;
    bool isInit = false;
    bool autoEnable = false;
    QString installationDir;
    QString basedCmd; // installationDir + "\tamso-bus-cli": the folder of tamso_cli.exe

    // Throws JsonFormatError on a value of the wrong JSON type.
    static TamsoCliModel fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
    // Every field, each followed by ", ".
    QString toString() const;

    friend bool operator==(const TamsoCliModel &, const TamsoCliModel &) = default;
};

size_t qHash(const TamsoCliModel &cli, size_t seed = 0);
