/*
 * Converts a Kepware device record to and from JSON and to a readable text, using the shared
 * JsonFields readers, so a missing or null field reads as empty text or 0.
 */
#include "common/models/KepwareDevice.h"

#include "common/records/JsonFields.h"

using namespace JsonFields;

KepwareDevice KepwareDevice::fromJson(const nlohmann::ordered_json &json)
{
    requireObject(json, "KepwareDevice");
    KepwareDevice device;
    device.deviceId = readText(json, "deviceId");
    // readInteger rejects a float such as 3.0, so a stored order number must be a JSON integer.
    device.orderNumber = readInteger(json, "orderNumber");
    device.port = readInteger(json, "port");
    return device;
}

nlohmann::ordered_json KepwareDevice::toJson() const
{
    nlohmann::ordered_json json;
    json["deviceId"] = JsonFields::toJson(deviceId);
    json["orderNumber"] = orderNumber;
    json["port"] = port;
    return json;
}

QString KepwareDevice::toString() const
{
    return QStringLiteral("KepwareDevice(deviceId: %1, orderNumber: %2, port: %3)")
        .arg(deviceId, QString::number(orderNumber), QString::number(port));
}
