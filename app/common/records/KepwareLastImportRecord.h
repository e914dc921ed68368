#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

// What the last spreadsheet import changed on the core service, stored under
// "kepware_last_import" so that "Undo last import" outlives the program: the
// devices it created with the port it gave each, and the ports it changed
// with the port before. Empty once taken back.
struct KepwareLastImportRecord
{
    struct DevicePort
    {
        QString deviceId;
        int port = 0;
        friend bool operator==(const DevicePort &, const DevicePort &) = default;
    };

    QList<DevicePort> created;      // "created": [{"deviceId", "port"}], the port the import set
    QList<DevicePort> changedPorts; // "changedPorts": [{"deviceId", "portBefore"}]

    bool isEmpty() const { return created.isEmpty() && changedPorts.isEmpty(); }

    // Throws JsonFormatError on a value of the wrong JSON type.
    static KepwareLastImportRecord fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;

    friend bool operator==(const KepwareLastImportRecord &, const KepwareLastImportRecord &) = default;
};
