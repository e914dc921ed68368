/*
 * Turns the state of one port check into the field's status line and its tone; a running check
 * takes precedence over any verdict or message.
 */
#include "home/logic/service_ports/PortCheckStatus.h"

QString PortCheckStatus::lineText() const
{
    if (checking)
        return QStringLiteral("Checking...");
    return message.value_or(QString());
}

QString PortCheckStatus::lineTone() const
{
    if (checking)
        return QStringLiteral("neutral");
    if (!verdict)
        return QStringLiteral("warning");
    return *verdict ? QStringLiteral("success") : QStringLiteral("failure");
}
