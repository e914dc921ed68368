/*
 * Turns the add and edit dialogs' texts into a device or a port, trimming them first and accepting
 * only whole numbers that pass the device port check.
 */
#include "home/logic/kepware/KepwareDeviceForm.h"

#include "home/data/spreadsheet/DeviceSheetRowRules.h"

const QString kepwareDevicePortOutOfRange = QStringLiteral("Port must be an integer from 1 to 65535");

std::variant<QString, NewKepwareDevice> readNewKepwareDevice(const QString &idText, const QString &portText)
{
    const QString deviceId = idText.trimmed();
    const QString port = portText.trimmed();
    if (deviceId.isEmpty() || port.isEmpty())
        return QStringLiteral("Please fill in all fields");
    // The same rule as a spreadsheet's port cell: whole numbers only.
    const std::optional<qint64> number = wholeNumberOf(port);
    if (!number)
        return QStringLiteral("Please enter a valid port number");
    // A range failure gets its own message, distinct from text that is not a whole number.
    if (!isDevicePort(*number))
        return kepwareDevicePortOutOfRange;
    return NewKepwareDevice{deviceId, static_cast<int>(*number)};
}

std::optional<int> readKepwareDevicePort(const QString &portText)
{
    // Empty text, text that is not a whole number and numbers out of range all give nothing, so
    // the edit dialog gets no reason.
    const std::optional<qint64> number = wholeNumberOf(portText.trimmed());
    if (!number || !isDevicePort(*number))
        return std::nullopt;
    return static_cast<int>(*number);
}
