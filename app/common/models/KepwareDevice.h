#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// A device known to the core service. `deviceId` is "{channel}.{device}": the
// part before the last "." names the Kepware channel. Devices have no value
// equality.
struct KepwareDevice
{
    QString deviceId;
    int orderNumber = 0;
    int port = 0; // the device's TCP port

    // `orderNumber` and `port` must be JSON integers. Throws JsonFormatError on
    // a value of the wrong JSON type.
    static KepwareDevice fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
    // "KepwareDevice(deviceId: …, orderNumber: …, port: …)"
    QString toString() const;
};
