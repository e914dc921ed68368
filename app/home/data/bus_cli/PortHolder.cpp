/*
 * Formats the listener of a port as reported by the platform's port-owner service, and appends
 * such a text, stored in a result map, beneath a message.
 */
#include "home/data/bus_cli/PortHolder.h"

#include "platform/PlatformServices.h"

std::optional<QString> portHolderText(const platform::PlatformServices *platform, int port)
{
    // A missing service or a port outside 1 to 65535 yields nothing before the cast to 16 bits.
    if (!platform || !platform->portOwners || port <= 0 || port > 0xFFFF)
        return std::nullopt;
    const std::optional<platform::PortOwner> owner = platform->portOwners->listenerOf(static_cast<std::uint16_t>(port));
    if (!owner)
        return std::nullopt;
    return QStringLiteral("%1 (PID %2)").arg(QString::fromStdString(owner->program)).arg(owner->pid);
}

QString withPortHolder(const QString &text, const QVariantMap &result)
{
    const QString holder = result.value(kPortHolderKey).toString();
    return holder.isEmpty() ? text : text + QLatin1Char('\n') + holder;
}
