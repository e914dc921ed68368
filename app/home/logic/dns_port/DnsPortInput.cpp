/*
 * Checks the DNS and port texts and derives the stored host and the shown address. Every address
 * is parsed by QUrl in strict mode, and only http or https with a non-empty host is accepted.
 */
#include "home/logic/dns_port/DnsPortInput.h"

#include "common/PortNumber.h"

#include <QUrl>

bool DnsPortInput::isValidDnsUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

QString DnsPortInput::hostOf(const QString &url)
{
    return QUrl(url, QUrl::StrictMode).host();
}

std::optional<QString> DnsPortInput::appliedAddress(const DnsPortConfigModel &config)
{
    if (!config.dnsUrl || !config.dns || !isValidDnsUrl(*config.dnsUrl) || hostOf(*config.dnsUrl) != *config.dns)
        return std::nullopt;
    return config.dnsUrl;
}

std::optional<QString> DnsPortInput::shownAddress(const DnsPortConfigModel &config)
{
    if (std::optional<QString> applied = appliedAddress(config))
        return applied;
    if (!config.dns)
        return std::nullopt;
    return QStringLiteral("https://") + *config.dns;
}

std::optional<QString> DnsPortInput::problem(const QString &dns, const QString &port)
{
    if (dns.isEmpty())
        return QStringLiteral("DNS URL không được để trống");
    if (!isValidDnsUrl(dns))
        return QStringLiteral("DNS URL phải có định dạng http:// hoặc https://");
    if (port.isEmpty())
        return QStringLiteral("External Data port không được để trống");
    const std::optional<qint64> number = parseWholeNumber(port);
    // A text that does not parse and a number outside the range get the same message.
    if (!number || !isPortInRange(*number))
        return QStringLiteral("External Data port phải là số từ 1-65535");
    return std::nullopt;
}
