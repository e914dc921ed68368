/*
 * Parses and formats the MQTT broker address an operator types. Only the mqtt and mqtts schemes
 * are accepted, with a host, an optional port and nothing else. parseFleetBrokerAddress returns
 * either an address or a message for the operator, and text() writes an address back in the same
 * form.
 */
#include "home/data/fleet/FleetBrokerAddress.h"

#include <QUrl>

namespace {

constexpr int kPlainPort = 1883;
constexpr int kTlsPort = 8883;

FleetBrokerAddressParse failure(const QString &error)
{
    return FleetBrokerAddressParse{std::nullopt, error};
}

} // namespace

QString FleetBrokerAddress::text() const
{
    // A colon in the host means an IPv6 literal, which needs brackets to keep it apart from the
    // port.
    const QString shownHost = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return QStringLiteral("%1://%2:%3").arg(tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"), shownHost)
        .arg(port);
}

FleetBrokerAddressParse parseFleetBrokerAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QString expected = QStringLiteral("The broker address must look like mqtt://host:port or mqtts://host:port");
    if (trimmed.isEmpty())
        return failure(QStringLiteral("Enter the broker address (mqtt://host:port or mqtts://host:port)"));
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return failure(expected);
    // This message does not echo the address, since the address held the operator's credentials.
    if (!url.userInfo().isEmpty())
        return failure(QStringLiteral("Put the user name and password in their own fields, not in the address"));
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("mqtt") && scheme != QLatin1String("mqtts"))
        return failure(expected);
    if (url.host().isEmpty() || (!url.path().isEmpty() && url.path() != QLatin1String("/")) || url.hasQuery() ||
        url.hasFragment())
        return failure(expected);
    FleetBrokerAddress address;
    address.tls = scheme == QLatin1String("mqtts");
    address.host = url.host();
    address.port = url.port(address.tls ? kTlsPort : kPlainPort);
    if (address.port < 1 || address.port > 65535)
        return failure(expected);
    return FleetBrokerAddressParse{address, QString()};
}
