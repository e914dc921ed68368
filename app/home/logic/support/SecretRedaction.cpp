#include "home/logic/support/SecretRedaction.h"

#include <QRegularExpression>

#include <algorithm>

namespace SecretRedaction {

namespace {

// Values shorter than this are not searched for in other texts: "0" or "on"
// would hide half of a log without hiding anything.
constexpr qsizetype kShortestSearchedSecret = 4;

QString textOf(const nlohmann::ordered_json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return {};
    return QString::fromStdString(value.dump());
}

void redactInPlace(nlohmann::ordered_json &json, QStringList &found)
{
    if (json.is_array()) {
        for (nlohmann::ordered_json &element : json)
            redactInPlace(element, found);
        return;
    }
    if (!json.is_object())
        return;
    for (auto member = json.begin(); member != json.end(); ++member) {
        if (!isSecretName(QString::fromStdString(member.key()))) {
            redactInPlace(member.value(), found);
            continue;
        }
        const QString value = textOf(member.value());
        if (!value.isEmpty())
            found.append(value);
        member.value() = hidden.toStdString();
    }
}

QString unquoted(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))) &&
        value.endsWith(value.front()))
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

bool isSecretName(const QString &name)
{
    static const QRegularExpression secretWords(QStringLiteral("password|passwd|token|secret|key|credential"),
                                                QRegularExpression::CaseInsensitiveOption);
    return secretWords.match(name).hasMatch();
}

nlohmann::ordered_json redactedJson(const nlohmann::ordered_json &json, QStringList &found)
{
    nlohmann::ordered_json copy = json;
    redactInPlace(copy, found);
    return copy;
}

QString redactedToml(const QString &text, QStringList &found)
{
    // A key (bare, dotted or quoted) before "=", at the start of a line.
    static const QRegularExpression assignment(QStringLiteral(R"(^(\s*)([A-Za-z0-9_.\-"' ]+?)(\s*=\s*)(.*)$)"));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        const QRegularExpressionMatch match = assignment.match(line);
        if (!match.hasMatch() || !isSecretName(match.captured(2)))
            continue;
        QString value = match.captured(4);
        const bool carriageReturn = value.endsWith(QLatin1Char('\r'));
        if (carriageReturn)
            value.chop(1);
        // A comment after a quoted value stays out of the secret.
        const QString secret = unquoted(value.section(QLatin1String(" #"), 0, 0));
        if (!secret.isEmpty())
            found.append(secret);
        line = match.captured(1) + match.captured(2) + match.captured(3) + QLatin1Char('"') + hidden +
               QLatin1Char('"') + (carriageReturn ? QStringLiteral("\r") : QString());
    }
    return lines.join(QLatin1Char('\n'));
}

QString withoutSecretValues(QString text, QStringList secrets)
{
    secrets.removeDuplicates();
    std::sort(secrets.begin(), secrets.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &secret : secrets) {
        if (secret.size() >= kShortestSearchedSecret && secret != hidden)
            text.replace(secret, hidden);
    }
    return text;
}

} // namespace SecretRedaction
