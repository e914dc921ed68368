/*
 * Implements the SecretRedaction functions: telling a secret name, hiding members of parsed JSON,
 * hiding values beside a name in free text, hiding tokens by their form, hiding unreadable TOML
 * line by line, and removing known values. FoundSecrets is the state these calls share. Each
 * hiding step adds the values it removes, and withoutSecretValues, given values(), is meant to run
 * after all of them, so a value hidden by name in one text is also removed wherever it is quoted
 * in another. In free text, hiddenAfter finds each name with a pattern, valueEnd measures the
 * value that follows, addQuotedValue records it, and hiddenLike writes the marker in the same
 * quoting.
 */
#include "home/logic/support/SecretRedaction.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace SecretRedaction {

namespace {

using Json = nlohmann::ordered_json;

// The words that make a name a secret's, as a pattern piece.
const QString kSecretWords = QStringLiteral("pass|pwd|token|secret|key|credential|auth");

// A string comes back without its JSON quotes. null comes back empty, which add then skips.
// Anything else is its JSON dump, so 1234 gives "1234".
QString textOf(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return {};
    return QString::fromStdString(value.dump());
}

// Arrays and the values of non-secret members are walked recursively. A secret-named member's
// value, of whatever kind, is recorded through addJson and replaced by the marker string. A scalar
// met here is left alone.
void redactInPlace(Json &json, const QString &place, FoundSecrets &found)
{
    if (json.is_array()) {
        for (Json &element : json)
            redactInPlace(element, place, found);
        return;
    }
    if (!json.is_object())
        return;
    for (auto member = json.begin(); member != json.end(); ++member) {
        const QString name = QString::fromStdString(member.key());
        if (!isSecretName(name)) {
            redactInPlace(member.value(), place, found);
            continue;
        }
        found.addJson(name + QStringLiteral(" (") + place + QLatin1Char(')'), member.value());
        // Assigning through the iterator changes only the value, so the walk over the members goes
        // on unchanged.
        member.value() = hidden.toStdString();
    }
}

// Where a value that starts at `from` ends: a quoted text (also one whose
// quotes are JSON-escaped) to its closing quote, a JSON array or object to
// its closing bracket, anything else to white space or a separator.
qsizetype valueEnd(const QString &text, qsizetype from)
{
    const qsizetype size = text.size();
    if (from >= size)
        return from;
    // A JSON-escaped quote opens the value, so it ends after the next escaped quote. For
    // `\"abc\"`, that is just past the second `\"`; with no closing quote, the value runs to the
    // end of the text.
    if (text.at(from) == QLatin1Char('\\') && from + 1 < size && text.at(from + 1) == QLatin1Char('"')) {
        const qsizetype close = text.indexOf(QStringLiteral("\\\""), from + 2);
        return close < 0 ? size : close + 2;
    }
    const QChar first = text.at(from);
    // In a double-quoted value, a backslash skips the next character, so "a\"b" ends after its
    // final quote. In a single-quoted value, a backslash is plain text. An unclosed quote runs to
    // the end of the text.
    if (first == QLatin1Char('"') || first == QLatin1Char('\'')) {
        for (qsizetype i = from + 1; i < size; ++i) {
            if (text.at(i) == QLatin1Char('\\') && first == QLatin1Char('"'))
                ++i;
            else if (text.at(i) == first)
                return i + 1;
        }
        return size;
    }
    // Brackets are counted, and any bracket inside a double-quoted string is ignored, so {"k":"}"}
    // ends at its last brace.
    if (first == QLatin1Char('{') || first == QLatin1Char('[')) {
        int depth = 0;
        bool inText = false;
        for (qsizetype i = from; i < size; ++i) {
            const QChar c = text.at(i);
            if (inText) {
                if (c == QLatin1Char('\\'))
                    ++i;
                else if (c == QLatin1Char('"'))
                    inText = false;
            } else if (c == QLatin1Char('"')) {
                inText = true;
            } else if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
                ++depth;
            } else if ((c == QLatin1Char('}') || c == QLatin1Char(']')) && --depth == 0) {
                return i + 1;
            }
        }
        return size;
    }
    // A bare value stops at white space or a separator. For example, in pass=abc&user=x, the value
    // starting at "a" ends at "&", giving "abc".
    qsizetype end = from;
    static const QString separators = QStringLiteral(",;&}])\"'");
    while (end < size && !text.at(end).isSpace() && !separators.contains(text.at(end)))
        ++end;
    return end;
}

// `value` as it stood, without its quotes, and the same hidden in its quotes.
void addQuotedValue(FoundSecrets &found, const QString &name, const QString &value)
{
    // One level of quoting is stripped, escaped quotes first, so the recorded value is what the
    // secret was.
    QString inner = value;
    if (inner.startsWith(QStringLiteral("\\\"")) && inner.endsWith(QStringLiteral("\\\"")) && inner.size() >= 4)
        inner = inner.mid(2, inner.size() - 4);
    else if (inner.size() >= 2 && (inner.front() == QLatin1Char('"') || inner.front() == QLatin1Char('\'')) &&
             inner.back() == inner.front())
        inner = inner.mid(1, inner.size() - 2);
    // An empty value, or one already hidden, gives nothing to record.
    if (inner == hidden || inner.isEmpty())
        return;
    // The value is parsed with exceptions off. If it parses to a number, array or object, addJson
    // records it, so each element of an array can be searched for too. A string, or text that does
    // not parse, is recorded as its stripped inner text.
    const Json parsed = Json::parse(value.toStdString(), nullptr, false);
    if (!parsed.is_discarded() && !parsed.is_string())
        found.addJson(name, parsed);
    else
        found.add(name, inner);
}

// The marker keeps the value's quoting. An object or array becomes a quoted string, so JSON around
// it stays valid: {"a":1} becomes "<hidden>".
QString hiddenLike(const QString &value)
{
    if (value.startsWith(QStringLiteral("\\\"")))
        return QStringLiteral("\\\"") + hidden + QStringLiteral("\\\"");
    if (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('{')) || value.startsWith(QLatin1Char('[')))
        return QLatin1Char('"') + hidden + QLatin1Char('"');
    if (value.startsWith(QLatin1Char('\'')))
        return QLatin1Char('\'') + hidden + QLatin1Char('\'');
    return hidden;
}

// The value after each match of `beforeValue` (whose group 1 is the name) hidden.
QString hiddenAfter(const QString &text, const QRegularExpression &beforeValue, const QString &place,
                    FoundSecrets &found)
{
    // copiedUpTo is how much of the text is already in result. searchFrom is where the next match
    // is looked for.
    QString result;
    qsizetype copiedUpTo = 0;
    qsizetype searchFrom = 0;
    while (true) {
        const QRegularExpressionMatch match = beforeValue.match(text, searchFrom);
        if (!match.hasMatch())
            break;
        const qsizetype start = match.capturedEnd();
        const qsizetype end = valueEnd(text, start);
        // The search moves at least one character on, so an empty value cannot stop the loop from
        // advancing.
        searchFrom = std::max(end, start + 1);
        const QString value = text.mid(start, end - start);
        // A value that already carries the marker is passed over without being recorded or copied.
        // Such a value may come from redactedJson or from the JSON-member pass that ran before.
        if (value.isEmpty() || value.contains(hidden))
            continue;
        addQuotedValue(found, match.captured(1) + QStringLiteral(" (") + place + QLatin1Char(')'), value);
        result += QStringView(text).mid(copiedUpTo, start - copiedUpTo);
        result += hiddenLike(value);
        copiedUpTo = end;
        if (searchFrom >= text.size())
            break;
    }
    // When nothing was replaced, the text comes back unchanged.
    if (copiedUpTo == 0)
        return text;
    result += QStringView(text).mid(copiedUpTo);
    return result;
}

} // namespace

// A value shorter than kShortestSearchedSecret keeps only its name. For example, pin
// (records.json) with the value "12" lands in m_tooShort and is never searched for in other texts.
void FoundSecrets::add(const QString &name, const QString &value)
{
    if (value.isEmpty() || value == hidden)
        return;
    if (value.size() < kShortestSearchedSecret) {
        if (!m_tooShort.contains(name))
            m_tooShort.append(name);
        return;
    }
    // Values keep the order they were first found in, each once.
    if (!m_values.contains(value))
        m_values.append(value);
}

void FoundSecrets::addJson(const QString &name, const Json &json)
{
    // A structured value is recorded as its whole dump, and then each element or member value is
    // recorded in turn. For example, {"user":"ab","pass":"abcd1234"} records its dump and
    // "abcd1234". Because "ab" is too short, its name goes to tooShortToSearch.
    if (json.is_structured()) {
        add(name, QString::fromStdString(json.dump()));
        for (const Json &element : json)
            addJson(name, element);
        return;
    }
    // A switch is no secret worth searching for: "true" is in every log.
    if (json.is_boolean())
        return;
    add(name, textOf(json));
}

bool isSecretName(const QString &name)
{
    // The pattern is built once and is not anchored, so a secret word anywhere in the name
    // matches.
    static const QRegularExpression secretWords(kSecretWords, QRegularExpression::CaseInsensitiveOption);
    return secretWords.match(name).hasMatch();
}

Json redactedJson(const Json &json, const QString &place, FoundSecrets &found)
{
    // The caller's JSON is left as it was; only the copy is hidden.
    Json copy = json;
    redactInPlace(copy, place, found);
    return copy;
}

QString withoutSecretsByName(const QString &text, const QString &place, FoundSecrets &found)
{
    // "name": value, also with JSON-escaped quotes.
    static const QRegularExpression jsonMember(
        QStringLiteral(R"(\\?"([^"\\\s]*(?:%1)[^"\\\s]*)\\?"\s*:\s*)").arg(kSecretWords),
        QRegularExpression::CaseInsensitiveOption);
    // name = value, name=value, name: value.
    static const QRegularExpression assignment(
        QStringLiteral(R"((?<![A-Za-z0-9_.\-"'\\])([A-Za-z0-9_.\-]*(?:%1)[A-Za-z0-9_.\-]*)\s*[=:]\s*)")
            .arg(kSecretWords),
        QRegularExpression::CaseInsensitiveOption);
    // JSON members go first, then assignments. The assignment pattern's lookbehind rules out a
    // name that follows a quote or a backslash, so a member already handled is not matched twice.
    // For example, "dbPassword": "abcd1234" becomes "dbPassword": "<hidden>", and pwd=xyz9 becomes
    // pwd=<hidden>.
    return hiddenAfter(hiddenAfter(text, jsonMember, place, found), assignment, place, found);
}

QString withoutTokensByForm(const QString &text)
{
    // The replacements keep the word "Bearer" or "Basic" through \1. The hex form keeps its quotes
    // through \1 and \2. Its two lookaheads require at least one hex letter and one digit. Basic
    // needs at least eight base64 characters after it.
    static const QList<std::pair<QRegularExpression, QString>> forms{
        {QRegularExpression(QStringLiteral(R"(\b(Bearer)\s+[A-Za-z0-9._~+/\-]+=*)"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("\\1 ") + hidden},
        {QRegularExpression(QStringLiteral(R"(\b(Basic)\s+[A-Za-z0-9+/]{8,}=*)"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("\\1 ") + hidden},
        {QRegularExpression(QStringLiteral(R"(\beyJ[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]*)")), hidden},
        {QRegularExpression(
             QStringLiteral(R"((\\?["'])(?=[0-9A-Fa-f]*[A-Fa-f])(?=[0-9A-Fa-f]*[0-9])[0-9A-Fa-f]{16,}(\1))")),
         QStringLiteral("\\1") + hidden + QStringLiteral("\\2")},
    };
    QString result = text;
    for (const auto &[form, replacement] : forms)
        result.replace(form, replacement);
    return result;
}

QString redactedTomlLines(const QString &text, const QString &place, FoundSecrets &found)
{
    static const QRegularExpression secretWord(kSecretWords, QRegularExpression::CaseInsensitiveOption);
    // A table header such as [api_keys] is kept even when it holds a secret word. A trailing
    // comment and a carriage return are allowed after it.
    static const QRegularExpression header(QStringLiteral(R"(^\s*\[[^\]]*\]\s*(#.*)?\r?$)"));
    QStringList lines = text.split(QLatin1Char('\n'));
    QString openQuotes; // the delimiter of a hidden multi-line string still open
    QStringList kept;
    for (const QString &line : std::as_const(lines)) {
        // While a hidden multi-line string is open, each line is recorded trimmed and dropped. The
        // line holding the same delimiter closes the string and is dropped too.
        if (!openQuotes.isEmpty()) {
            found.add(QStringLiteral("a multi-line value (") + place + QLatin1Char(')'), line.trimmed());
            if (line.contains(openQuotes))
                openQuotes.clear();
            continue;
        }
        // The secret word is searched for across the whole line, so a word in a value or a comment
        // also hides the line's value.
        if (!secretWord.match(line).hasMatch() || header.match(line).hasMatch()) {
            kept.append(line);
            continue;
        }
        // The first "=" splits the key from the value. A line with no "=" is recorded whole and
        // replaced by the bare marker.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString key = equals < 0 ? QString() : line.left(equals).trimmed();
        const QString value = equals < 0 ? line.trimmed() : line.mid(equals + 1).trimmed();
        const QString name = (key.isEmpty() ? QStringLiteral("a line") : key) + QStringLiteral(" (") + place +
                             QLatin1Char(')');
        // A delimiter that appears only once opens a string that goes on past this line. pass =
        // """abc opens one, while pass = """abc""" does not.
        for (const QString &quotes : {QStringLiteral("\"\"\""), QStringLiteral("'''")}) {
            if (value.startsWith(quotes) && value.count(quotes) == 1)
                openQuotes = quotes;
        }
        // A value whose quotes do not close is a secret all the same.
        QString inner = value;
        // Every quote at either end is stripped. For example, """abc gives abc.
        while (!inner.isEmpty() && (inner.front() == QLatin1Char('"') || inner.front() == QLatin1Char('\'')))
            inner.remove(0, 1);
        while (!inner.isEmpty() && (inner.back() == QLatin1Char('"') || inner.back() == QLatin1Char('\'')))
            inner.chop(1);
        found.add(name, inner.trimmed());
        // For example, db_password = "s3cret" becomes db_password = "<hidden>"; the key and the
        // "=" are kept as written.
        kept.append(equals < 0 ? hidden : line.left(equals + 1) + QStringLiteral(" \"") + hidden + QLatin1Char('"'));
    }
    return kept.join(QLatin1Char('\n'));
}

QString withoutSecretValues(QString text, QStringList secrets)
{
    QStringList forms;
    for (const QString &secret : std::as_const(secrets)) {
        if (secret.size() < kShortestSearchedSecret || secret == hidden)
            continue;
        const QByteArray plain = secret.toUtf8();
        // Each secret is searched for in four forms: in the clear, percent-encoded, and in
        // standard and URL-safe base64. Both base64 forms are written without padding, so they
        // also match inside padded text.
        forms << secret << QString::fromLatin1(QUrl::toPercentEncoding(secret))
              << QString::fromLatin1(plain.toBase64(QByteArray::OmitTrailingEquals))
              << QString::fromLatin1(plain.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }
    forms.removeDuplicates();
    // Longest forms go first. Given abcd and abcd1234, replacing abcd first would leave
    // <hidden>1234, and the longer secret would no longer be found.
    std::sort(forms.begin(), forms.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &form : std::as_const(forms)) {
        if (form.size() >= kShortestSearchedSecret)
            text.replace(form, hidden);
    }
    return text;
}

} // namespace SecretRedaction
