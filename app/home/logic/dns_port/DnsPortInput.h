#pragma once

#include "common/records/DnsPortConfigModel.h"

#include <QString>

#include <optional>

// The rules for what the operator types on the DNS and port screen.
namespace DnsPortInput {

// An address with the scheme "http" or "https" and a host.
bool isValidDnsUrl(const QString &text);

// The host part of a valid address, without scheme, port or path.
QString hostOf(const QString &url);

// The whole address a stored configuration was written into the core service
// from, while it still names the stored host (a writer that changes the host
// alone drops it, but a record may come from anywhere); nothing otherwise.
std::optional<QString> appliedAddress(const DnsPortConfigModel &config);

// What the DNS field shows for a stored configuration: the address it was
// applied from, or else its host behind "https://"; nothing without a host.
std::optional<QString> shownAddress(const DnsPortConfigModel &config);

// The message that tells what is wrong with the trimmed texts, checked in the
// order the operator reads the form; nothing when both can be used.
std::optional<QString> problem(const QString &dns, const QString &port);

} // namespace DnsPortInput
