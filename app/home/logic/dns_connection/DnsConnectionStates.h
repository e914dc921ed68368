/*
 * The external connection monitor's four states as one variant. Each toString spells out its
 * fields for logs, with booleans written as true or false.
 */
#pragma once

#include <QString>

#include <variant>

// States of the external connection monitor, each compared by what it carries.
struct DnsConnectionInitial
{
    bool operator==(const DnsConnectionInitial &) const = default;
    QString toString() const { return QStringLiteral("DnsConnectionInitial()"); }
};

struct DnsConnectionChecking
{
    bool isLoading = false; // the operator asked for this check
    bool operator==(const DnsConnectionChecking &) const = default;
    QString toString() const
    {
        return QStringLiteral("DnsConnectionChecking(isLoading: %1)").arg(isLoading ? u"true" : u"false");
    }
};

struct DnsConnectionChecked
{
    // False when the check completed and the endpoint was not reachable; a check that threw
    // publishes the error state instead.
    bool reachable = false;
    bool operator==(const DnsConnectionChecked &) const = default;
    QString toString() const { return QStringLiteral("DnsConnectionChecked(%1)").arg(reachable ? u"true" : u"false"); }
};

struct DnsConnectionError
{
    // The caught exception's text; the monitor also writes it to the console before publishing.
    QString message;
    bool operator==(const DnsConnectionError &) const = default;
    QString toString() const { return QStringLiteral("DnsConnectionError(") + message + QLatin1Char(')'); }
};

using DnsConnectionState =
    std::variant<DnsConnectionInitial, DnsConnectionChecking, DnsConnectionChecked, DnsConnectionError>;
