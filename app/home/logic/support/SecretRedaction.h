#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>

// Hiding secrets in what leaves the machine for support: every value whose
// name says it is a password, a token, a secret or a key is replaced by
// "<hidden>", and every such value found is also taken out of any other text
// the bundle carries (a log line that quoted one, say).
namespace SecretRedaction {

inline const QString hidden = QStringLiteral("<hidden>");

// True for a name such as "password", "dbPassword", "otaAccessToken",
// "refreshToken", "api_key" or "client-secret" (letter case ignored).
bool isSecretName(const QString &name);

// `json` with the value of every secret-named member, at any depth, replaced
// by "<hidden>"; the values replaced (as text, empty ones left out) are
// appended to `found`.
nlohmann::ordered_json redactedJson(const nlohmann::ordered_json &json, QStringList &found);

// TOML text with the value of every `name = value` line whose name is a
// secret's replaced by "<hidden>" (quoted); other lines stay as they are.
// The values replaced are appended to `found`, without their quotes.
QString redactedToml(const QString &text, QStringList &found);

// `text` with every occurrence of each of `secrets` replaced by "<hidden>";
// the longest secrets go first so that one containing another is hidden whole.
QString withoutSecretValues(QString text, QStringList secrets);

} // namespace SecretRedaction
