#pragma once

#include <QString>

#include <optional>

// The rules for what the operator types on the DNS and port screen.
namespace DnsPortInput {

// An address with the scheme "http" or "https" and a host.
bool isValidDnsUrl(const QString &text);

// The host part of a valid address, without scheme, port or path.
QString hostOf(const QString &url);

// The message that tells what is wrong with the trimmed texts, checked in the
// order the operator reads the form; nothing when both can be used.
std::optional<QString> problem(const QString &dns, const QString &port);

} // namespace DnsPortInput
