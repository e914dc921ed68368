#pragma once

#include <QString>

#include <optional>
#include <variant>

// The device a filled-in "Add New Device" dialog asks for.
struct NewKepwareDevice
{
    QString deviceId; // trimmed
    int port = 0;     // 1 to 65535
};

// What the add and edit dialogs say of a port outside 1 to 65535.
extern const QString kepwareDevicePortOutOfRange;

// What is wrong with the texts of the add dialog ("Please fill in all fields",
// "Please enter a valid port number", "Port must be an integer from 1 to
// 65535"), or the device they give.
std::variant<QString, NewKepwareDevice> readNewKepwareDevice(const QString &idText, const QString &portText);
// The port of the edit dialog's text, or nothing unless it is a whole number
// from 1 to 65535.
std::optional<int> readKepwareDevicePort(const QString &portText);
