/*
 * Gives the device-carrying states their toString: the tag's name with the carried device or list
 * in parentheses. The template body lives only here, so the three state types are instantiated
 * explicitly below.
 */
#include "home/logic/tamso_core/TamsoCoreState.h"

#include <QStringList>

namespace {

QString describe(const KepwareDevice &device)
{
    return device.toString();
}

QString describe(const QList<KepwareDevice> &devices)
{
    QStringList texts;
    for (const KepwareDevice &device : devices)
        texts.append(device.toString());
    // An empty list prints as "[]".
    return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

template <typename Tag, typename Carried> QString TamsoCoreDeviceState<Tag, Carried>::toString() const
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(Tag::name), describe(value()));
}

template class TamsoCoreDeviceState<KepwareDevicesLoadedTag, QList<KepwareDevice>>;
template class TamsoCoreDeviceState<KepwareDeviceCreatedTag, KepwareDevice>;
template class TamsoCoreDeviceState<KepwareDevicePortUpdatedTag, KepwareDevice>;
