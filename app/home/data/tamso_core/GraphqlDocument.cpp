/*
 * Finds the name of the first named operation in a GraphQL document without a full parser. Tokens
 * turns the text into a flat stream of names and one-character punctuators. graphqlOperationName
 * walks that stream once and tracks two things: the bracket depth, and whether the next token may
 * begin a top-level definition. It checks for a following name only after an operation keyword
 * seen at depth zero at the start of a definition. Keywords inside selections, arguments or
 * fragments are therefore ignored.
 */
#include "home/data/tamso_core/GraphqlDocument.h"

namespace {

// Names are ASCII only. A non-ASCII letter is not part of a name, so it becomes a one-character
// punctuator token.
bool isNameStart(QChar c)
{
    return c == QLatin1Char('_') || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

bool isOperationKeyword(const QString &name)
{
    return name == QLatin1String("query") || name == QLatin1String("mutation") || name == QLatin1String("subscription");
}

// Splits a document into names and single-character punctuators, dropping
// whitespace, commas, comments and string literals.
class Tokens
{
public:
    explicit Tokens(const QString &text)
        : m_text(text)
    {}

    // The next token, or an empty text at the end.
    QString next()
    {
        skipIgnored();
        if (m_pos >= m_text.size())
            return {};
        const QChar c = m_text.at(m_pos);
        if (isNameStart(c)) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && isNameChar(m_text.at(m_pos)))
                ++m_pos;
            return m_text.mid(start, m_pos - start);
        }
        // A string collapses into the token "\"". It is not empty, so the walk does not stop. It
        // does not start with a name character, so it is never taken as an operation name.
        if (c == QLatin1Char('"')) {
            skipString();
            return QStringLiteral("\"");
        }
        // Any other character is returned alone, including each dot of "...".
        ++m_pos;
        return QString(c);
    }

private:
    void skipIgnored()
    {
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            // A comment runs up to the next line break, and the whitespace branch then drops that
            // break.
            if (c == QLatin1Char('#')) {
                while (m_pos < m_text.size() && m_text.at(m_pos) != QLatin1Char('\n') &&
                       m_text.at(m_pos) != QLatin1Char('\r'))
                    ++m_pos;
            } else if (c.isSpace() || c == QLatin1Char(',') || c == QChar(0xFEFF)) {
                // Commas and the byte order mark U+FEFF carry no meaning in GraphQL and are
                // skipped like whitespace.
                ++m_pos;
            } else {
                return;
            }
        }
    }

    void skipString()
    {
        // A block string ends only at an unescaped triple quote, because \""" is skipped as a
        // whole. An unterminated block string consumes the rest of the text.
        if (m_text.mid(m_pos, 3) == QLatin1String("\"\"\"")) {
            m_pos += 3;
            while (m_pos < m_text.size()) {
                if (m_text.mid(m_pos, 4) == QLatin1String("\\\"\"\"")) {
                    m_pos += 4;
                } else if (m_text.mid(m_pos, 3) == QLatin1String("\"\"\"")) {
                    m_pos += 3;
                    return;
                } else {
                    ++m_pos;
                }
            }
            return;
        }
        // An ordinary string ends at its closing quote or at a line break. A backslash skips the
        // character after it, so \" does not end the string.
        ++m_pos;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos++);
            if (c == QLatin1Char('\\'))
                ++m_pos;
            else if (c == QLatin1Char('"') || c == QLatin1Char('\n'))
                return;
        }
    }

    // Only a reference is kept, so the text passed in must outlive this Tokens object.
    const QString &m_text;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<QString> graphqlOperationName(const QString &document)
{
    Tokens tokens(document);
    int depth = 0;                 // of (), [] and {} together
    bool atDefinitionStart = true; // only here does a keyword begin a definition
    // Example: "fragment F on T { a } query Q { b }". The word "fragment" clears
    // atDefinitionStart, so "F on T" and "a" are skipped. The top-level "}" sets it again, and
    // "query" is followed by "Q", which is returned.
    for (QString token = tokens.next(); !token.isEmpty(); token = tokens.next()) {
        if (token == QLatin1String("{") || token == QLatin1String("(") || token == QLatin1String("[")) {
            ++depth;
            atDefinitionStart = false;
            continue;
        }
        if (token == QLatin1String("}") || token == QLatin1String(")") || token == QLatin1String("]")) {
            // qMax keeps a stray closing bracket from driving the depth below zero.
            depth = qMax(0, depth - 1);
            // Only a closing brace at the top ends a definition.
            atDefinitionStart = depth == 0 && token == QLatin1String("}");
            continue;
        }
        if (depth != 0 || !atDefinitionStart)
            continue;
        // Whatever the first token of a definition is, the later tokens of that definition are not
        // definition starts.
        atDefinitionStart = false;
        if (!isOperationKeyword(token))
            continue;
        const QString name = tokens.next();
        if (!name.isEmpty() && isNameStart(name.at(0)))
            return name;
        // An anonymous operation: its opening "(" or "{" still counts.
        if (name == QLatin1String("{") || name == QLatin1String("(") || name == QLatin1String("["))
            ++depth;
    }
    return std::nullopt;
}
