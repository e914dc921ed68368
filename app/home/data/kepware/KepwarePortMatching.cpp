/*
 * Builds the port lookup by device id and reads a stored port entry as a whole number; these are
 * the two halves of the port-match rule.
 */
#include "home/data/kepware/KepwarePortMatching.h"

QHash<QString, int> kepwareWantedPorts(const QList<KepwareDevice> &devices)
{
    QHash<QString, int> wantedPorts;
    wantedPorts.reserve(devices.size());
    for (const KepwareDevice &device : devices)
        wantedPorts.insert(device.deviceId, device.port);
    return wantedPorts;
}

std::optional<qint64> kepwarePortReading(const QString &text)
{
    bool ok = false;
    // Trimming lets " 502 " match; a fraction, a word or empty text fails toLongLong and gives
    // nothing.
    const qint64 port = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(port) : std::nullopt;
}
