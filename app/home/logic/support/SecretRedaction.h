#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>

// Hiding secrets in what leaves the machine for support: every value whose
// name says it is a password, a token, a secret or a key is replaced by
// "<hidden>", values shaped like tokens are hidden by their form, and every
// secret value found is also taken out of any other text the bundle carries
// (a log line that quoted one, say), in the clear, percent-encoded and in
// base64.
namespace SecretRedaction {

inline const QString hidden = QStringLiteral("<hidden>");

// Values shorter than this are not searched for in other texts: "0" or "on"
// would hide half of a log without hiding anything. They are hidden where a
// secret's name stands beside them.
inline constexpr qsizetype kShortestSearchedSecret = 4;

// The secret values met while hiding them, to be taken out of every text.
class FoundSecrets
{
public:
    // One value found under `name` (the key and the file, "pin (records.json)").
    // A value too short to be searched for is not kept; its name is.
    void add(const QString &name, const QString &value);
    // Every leaf of `json` (texts, numbers), found under `name`.
    void addJson(const QString &name, const nlohmann::ordered_json &json);

    // The values long enough to be searched for, each once.
    const QStringList &values() const { return m_values; }
    // The names whose values are too short to be searched for, each once.
    const QStringList &tooShortToSearch() const { return m_tooShort; }

private:
    QStringList m_values;
    QStringList m_tooShort;
};

// True for a name such as "password", "pwd", "pass", "dbPassword",
// "otaAccessToken", "refreshToken", "api_key", "secret_key", "auth" or
// "client-secret" (letter case ignored).
bool isSecretName(const QString &name);

// `json` with the value of every secret-named member, at any depth and of any
// kind, replaced by "<hidden>"; the values replaced are added to `found`
// under "{member} ({place})".
nlohmann::ordered_json redactedJson(const nlohmann::ordered_json &json, const QString &place, FoundSecrets &found);

// Any text with the value beside a secret's name hidden: a JSON member
// ("token": "…", also JSON quoted inside a JSON text), "name = value" and
// "name: value". The values are added to `found` under "{name} ({place})".
QString withoutSecretsByName(const QString &text, const QString &place, FoundSecrets &found);

// Any text with what looks like a token hidden by its form, whoever stored
// it: "Bearer …" and "Basic …" credentials, JSON web tokens, and quoted hex
// texts of 16 characters or more that mix letters and digits. (A digest the
// log prints bare, such as a package's SHA-256, stays readable.)
QString withoutTokensByForm(const QString &text);

// TOML text that could not be parsed, hidden line by line: a line naming a
// secret anywhere (an inline table's member too) keeps its key and loses its
// value, and a multi-line string opened there is hidden to its end.
QString redactedTomlLines(const QString &text, const QString &place, FoundSecrets &found);

// `text` with every occurrence of each of `secrets` (in the clear,
// percent-encoded and in base64) replaced by "<hidden>"; the longest secrets
// go first so that one containing another is hidden whole. Secrets shorter
// than kShortestSearchedSecret are left out.
QString withoutSecretValues(QString text, QStringList secrets);

} // namespace SecretRedaction
