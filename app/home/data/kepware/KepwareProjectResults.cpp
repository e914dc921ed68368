/*
 * Turns the devices left out of a generated project into text: a short notice that names at most
 * three of them, and one log line for each device.
 */
#include "home/data/kepware/KepwareProjectResults.h"

#include <QStringList>

namespace {

// A notice stays readable with a few devices named.
constexpr qsizetype namedDevicesAtMost = 3;

} // namespace

QString KepwareExportResult::leftOutText() const
{
    if (leftOut.isEmpty())
        return {};
    QStringList named;
    for (qsizetype i = 0; i < leftOut.size() && i < namedDevicesAtMost; ++i)
        named.append(QStringLiteral("%1 — %2").arg(leftOut[i].deviceId, leftOut[i].reason));
    // With five devices left out, three are named, the last part reads "and 2 more (all of them in
    // the operation log)", and the notice begins "5 devices not exported".
    if (leftOut.size() > namedDevicesAtMost)
        named.append(
            QStringLiteral("and %1 more (all of them in the operation log)").arg(leftOut.size() - namedDevicesAtMost));
    const QString devices = leftOut.size() == 1 ? QStringLiteral("device") : QStringLiteral("devices");
    return QStringLiteral("%1 %2 not exported: %3").arg(leftOut.size()).arg(devices, named.join(QStringLiteral("; ")));
}

QStringList KepwareExportResult::leftOutLines() const
{
    QStringList lines;
    lines.reserve(leftOut.size());
    for (const KepwareDeviceLeftOut &device : leftOut)
        lines.append(QStringLiteral("Not exported: %1 — %2").arg(device.deviceId, device.reason));
    return lines;
}
