/*
 * Four field-less states of the internet indicator, joined into one variant; each toString prints
 * just its type name for logs.
 */
#pragma once

#include <QString>

#include <variant>

// States of the internet indicator's holder. No fields: two states of the
// same kind are equal.
struct ConnectivityInitial
{
    bool operator==(const ConnectivityInitial &) const = default;
    QString toString() const { return QStringLiteral("ConnectivityInitial()"); }
};

struct ConnectivityChecking
{
    // Published only by checkConnectivity, including the first check from start; link changes
    // never pass through it.
    bool operator==(const ConnectivityChecking &) const = default;
    QString toString() const { return QStringLiteral("ConnectivityChecking()"); }
};

struct ConnectivityConnected
{
    bool operator==(const ConnectivityConnected &) const = default;
    QString toString() const { return QStringLiteral("ConnectivityConnected()"); }
};

struct ConnectivityDisconnected
{
    // Published both for a failed reachability check and at once when the link kind becomes None.
    bool operator==(const ConnectivityDisconnected &) const = default;
    QString toString() const { return QStringLiteral("ConnectivityDisconnected()"); }
};

using ConnectivityState =
    std::variant<ConnectivityInitial, ConnectivityChecking, ConnectivityConnected, ConnectivityDisconnected>;
