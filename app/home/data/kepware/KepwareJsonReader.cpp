/*
 * A strict JSON reader that builds nlohmann::ordered_json trees as nlohmann's parser would, or
 * gives nothing where the text is not JSON. Reader walks the text once with a cursor. Containers
 * gather their items on shared scratch vectors and move them into the tree once their closing
 * bracket is read, then shrink the vectors back, so nesting costs no allocations per level.
 * Objects drop repeated keys through JsonDuplicateKeyFinder, strings are checked as UTF-8, and
 * whole numbers keep nlohmann's integer types.
 */
#include "home/data/kepware/KepwareJsonReader.h"

#include "home/data/kepware/JsonDuplicateKeys.h"
#include "home/data/kepware/JsonTextScan.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// A member waiting for its object to close; an empty key with a discarded value marks a repeated
// key that is dropped.
struct Member
{
    std::string key;
    Json value;
};

class Reader
{
public:
    Reader(std::string_view text, int maximumNesting)
        : m_at(text.data())
        , m_end(text.data() + text.size())
        , m_maximumNesting(maximumNesting)
    {}

    std::optional<Json> read()
    {
        // nlohmann skips a byte-order mark or rejects a broken one.
        if (m_at != m_end && static_cast<unsigned char>(*m_at) == 0xEF)
            return std::nullopt;
        Json root;
        skipWhitespace();
        if (!readValue(root, 0))
            return std::nullopt;
        skipWhitespace();
        // Anything but whitespace after the root fails, e.g. "{} x".
        if (m_at != m_end)
            return std::nullopt;
        return root;
    }

private:
    bool atEnd() const { return m_at == m_end; }

    static bool isWhitespace(char c)
    {
        // One bit for each of the four whitespace bytes; the "byte <= ' '" test comes first so the
        // shift stays within 64 bits, e.g. 'A' (65) is refused before any shift.
        constexpr std::uint64_t whitespace =
            (std::uint64_t{1} << ' ') | (std::uint64_t{1} << '\t') | (std::uint64_t{1} << '\n') | (std::uint64_t{1} << '\r');
        const auto byte = static_cast<unsigned char>(c);
        return byte <= ' ' && (whitespace >> byte & 1) != 0;
    }

    void skipWhitespace()
    {
        while (m_at != m_end && isWhitespace(*m_at))
            ++m_at;
    }

    // Consumes `c` (after whitespace), or says it is not there.
    bool consume(char c)
    {
        skipWhitespace();
        if (atEnd() || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    // depth counts the open containers. With maximumNesting 2, "[[1]]" reads, while "[[[1]]]"
    // fails because the third bracket arrives at depth 2.
    bool readValue(Json &value, int depth)
    {
        if (atEnd())
            return false;
        switch (*m_at) {
        case '{':
            return depth < m_maximumNesting && readObject(value, depth + 1);
        case '[':
            return depth < m_maximumNesting && readArray(value, depth + 1);
        case '"': {
            std::string text;
            if (!readString(text))
                return false;
            value = std::move(text);
            return true;
        }
        case 't':
            return readLiteral("true", true, value);
        case 'f':
            return readLiteral("false", false, value);
        case 'n':
            return readLiteral("null", nullptr, value);
        // Any other byte, a closing bracket included, fails inside readNumber, which is how "[1,]"
        // is refused.
        default:
            return readNumber(value);
        }
    }

    template <typename Value> bool readLiteral(std::string_view literal, Value literalValue, Json &value)
    {
        // The whole literal must be there, so "tru" at the end fails; "trueX" reads true, and the
        // caller then fails on the "X".
        if (static_cast<size_t>(m_end - m_at) < literal.size() || std::string_view(m_at, literal.size()) != literal)
            return false;
        m_at += literal.size();
        value = literalValue;
        return true;
    }

    // The comma-separated items of a container up to its closing bracket,
    // each read by `readItem` (the opening bracket is already consumed).
    template <typename ReadItem> bool readItems(char closingBracket, ReadItem &&readItem)
    {
        // An empty container closes at once; otherwise each item must be followed by a comma or
        // the closing bracket.
        if (consume(closingBracket))
            return true;
        do {
            skipWhitespace();
            if (!readItem())
                return false;
        } while (consume(','));
        return consume(closingBracket);
    }

    bool readObject(Json &object, int depth)
    {
        ++m_at; // '{'
        // Where this object's members start on the shared vector; everything from here on belongs
        // to it.
        const size_t begin = m_members.size();
        const bool read = readItems('}', [&] {
            if (atEnd() || *m_at != '"')
                return false;
            Member &member = m_members.emplace_back();
            if (!readString(member.key) || !consume(':'))
                return false;
            skipWhitespace();
            // Nested containers grow m_members: read into a local first.
            Json value;
            if (!readValue(value, depth))
                return false;
            // back() is this member again, because each nested object shrinks m_members back to
            // its own start before it returns true.
            m_members.back().value = std::move(value);
            return true;
        });
        if (!read)
            return false;
        object = Json::object();
        auto &map = object.get_ref<Json::object_t &>();
        size_t duplicates = 0;
        const auto keyOf = [this](size_t index) { return std::string_view(m_members[index].key); };
        // Each later repeat is paired with the first occurrence, so {"a":1,"b":2,"a":3} gives
        // {"a":3,"b":2}, and with three "a" members the third value wins.
        m_duplicateKeys.find(begin, m_members.size(), keyOf, [&](size_t first, size_t later) {
            // The key keeps its first place and takes its last value.
            m_members[first].value = std::move(m_members[later].value);
            m_members[later].key.clear();
            // Parsed JSON never yields a discarded value, so it can safely mark members to skip.
            m_members[later].value = Json(Json::value_t::discarded);
            ++duplicates;
        });
        // Exactly the members that survive, so the map never reallocates below.
        map.reserve(m_members.size() - begin - duplicates);
        for (size_t index = begin; index < m_members.size(); ++index) {
            Member &member = m_members[index];
            if (!member.value.is_discarded())
                map.emplace_back(std::move(member.key), std::move(member.value));
        }
        // Drops this object's members so that the enclosing container sees only its own.
        m_members.resize(begin);
        return true;
    }

    bool readArray(Json &array, int depth)
    {
        ++m_at; // '['
        const size_t begin = m_elements.size();
        const bool read = readItems(']', [&] {
            Json element;
            if (!readValue(element, depth))
                return false;
            m_elements.push_back(std::move(element));
            return true;
        });
        if (!read)
            return false;
        array = Json::array();
        auto &elements = array.get_ref<Json::array_t &>();
        // Moves this array's elements, which are always the last ones on the shared vector, into
        // the new array.
        elements.assign(std::make_move_iterator(m_elements.begin() + static_cast<std::ptrdiff_t>(begin)),
                        std::make_move_iterator(m_elements.end()));
        m_elements.resize(begin);
        return true;
    }

    bool readString(std::string &text)
    {
        ++m_at; // '"'
        // Copies the leading run of plain ASCII in one step; the loop handles only quotes,
        // escapes, control bytes and non-ASCII.
        const char *run = findJsonSpecialByte(m_at, m_end);
        text.assign(m_at, run);
        m_at = run;
        // Up to the closing quote, with escapes decoded and non-ASCII
        // characters checked.
        while (m_at != m_end) {
            const auto byte = static_cast<unsigned char>(*m_at);
            if (byte == '"') {
                ++m_at;
                return true;
            }
            // A raw control character inside a string is refused, as JSON requires.
            if (byte < 0x20)
                return false;
            if (byte == '\\') {
                if (!readEscape(text))
                    return false;
            } else {
                // A lone continuation byte, an overlong form or a surrogate gives length 0 and
                // fails the read.
                const size_t length = utf8SequenceLength(m_at, m_end);
                if (length == 0)
                    return false;
                text.append(m_at, length);
                m_at += length;
            }
            run = findJsonSpecialByte(m_at, m_end);
            text.append(m_at, run);
            m_at = run;
        }
        // The text ended before the closing quote.
        return false;
    }

    bool readEscape(std::string &text)
    {
        // The backslash and the letter after it must both be there.
        if (m_end - m_at < 2)
            return false;
        const char kind = m_at[1];
        m_at += 2;
        if (kind == 'u')
            return readUnicodeEscape(text);
        // The character each letter after a backslash stands for.
        static constexpr std::string_view letters = "\"\\/bfnrt";
        static constexpr std::string_view characters = "\"\\/\b\f\n\r\t";
        // The two tables pair by index: 'n' is at index 5, so it stands for the line feed at index
        // 5.
        const size_t index = letters.find(kind);
        if (index == std::string_view::npos)
            return false;
        text.push_back(characters[index]);
        return true;
    }

    // Four hex digits after "\u", or -1.
    int readHexQuad()
    {
        if (m_end - m_at < 4)
            return -1;
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_at++;
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return -1;
            // Four digits give at most 0xFFFF.
            value = value * 16 + digit;
        }
        return value;
    }

    bool readUnicodeEscape(std::string &text)
    {
        int codePoint = readHexQuad();
        // A low surrogate without a high one before it is refused.
        if (codePoint < 0 || (codePoint >= 0xDC00 && codePoint <= 0xDFFF))
            return false;
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
            // A high surrogate must be followed by an escaped low one.
            if (m_end - m_at < 2 || m_at[0] != '\\' || m_at[1] != 'u')
                return false;
            m_at += 2;
            const int low = readHexQuad();
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(text, static_cast<char32_t>(codePoint));
        return true;
    }

    static void appendUtf8(std::string &text, char32_t codePoint)
    {
        if (codePoint < 0x80) {
            text.push_back(static_cast<char>(codePoint));
        } else if (codePoint < 0x800) {
            // For 0xE9: 0xC0 | 3 gives 0xC3, and 0x80 | 0x29 gives 0xA9.
            text.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
            text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        } else if (codePoint < 0x10000) {
            text.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
            text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        } else {
            text.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
            text.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        }
    }

    bool isDigit() const { return m_at != m_end && *m_at >= '0' && *m_at <= '9'; }

    // Skips one or more digits, or says there is none.
    bool skipDigits()
    {
        if (!isDigit())
            return false;
        while (isDigit())
            ++m_at;
        return true;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool readNumber(Json &value)
    {
        const char *const start = m_at;
        const bool negative = *m_at == '-';
        if (negative)
            ++m_at;
        if (!isDigit())
            return false;
        std::uint64_t magnitude = 0;
        bool overflow = false;
        // A leading zero ends the integer part, so in "01" the "1" is left over and the caller
        // fails on it.
        if (*m_at == '0') {
            ++m_at;
        } else {
            while (isDigit()) {
                const auto digit = static_cast<std::uint64_t>(*m_at++ - '0');
                // Tests whether magnitude * 10 + digit would exceed the maximum without computing
                // it; digits are still consumed after an overflow, so the cursor reaches the end
                // of the number.
                if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
                    overflow = true;
                else
                    magnitude = magnitude * 10 + digit;
            }
        }
        bool isFloat = false;
        if (m_at != m_end && *m_at == '.') {
            ++m_at;
            if (!skipDigits())
                return false;
            isFloat = true;
        }
        if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
            ++m_at;
            if (m_at != m_end && (*m_at == '+' || *m_at == '-'))
                ++m_at;
            if (!skipDigits())
                return false;
            isFloat = true;
        }
        // Whole numbers that fit in 64 bits stay whole, as nlohmann keeps
        // them: unsigned unless negative ("-0" is a signed 0).
        constexpr std::uint64_t smallestSignedMagnitude = std::uint64_t{1} << 63;
        // "42" becomes the unsigned 42 and "-5" the signed -5; "18446744073709551616" overflows
        // and goes on to be read as a double.
        if (!isFloat && !overflow && !negative) {
            value = magnitude;
            return true;
        }
        if (!isFloat && !overflow && magnitude <= smallestSignedMagnitude) {
            // The unsigned subtraction wraps, and the conversion gives the negative value, so
            // "-9223372036854775808" is the smallest int64, while one more in magnitude is read as
            // a double.
            value = static_cast<std::int64_t>(0 - magnitude);
            return true;
        }
        // Everything else is read as the nearest double, as strtod does; a
        // text that overflows is nlohmann's error to report.
        double number = 0;
        // Parses from start, so the sign is included; "1e400" does not give a finite double and
        // fails.
        const auto [end, error] = std::from_chars(start, m_at, number);
        if (error != std::errc() || end != m_at || !std::isfinite(number))
            return false;
        value = number;
        return true;
    }

    const char *m_at;
    const char *const m_end;
    const int m_maximumNesting;
    // The members and elements of the containers being read, innermost last.
    std::vector<Member> m_members;
    std::vector<Json> m_elements;
    // Kept across objects so that its slot table is reused instead of allocated for each object.
    JsonDuplicateKeyFinder m_duplicateKeys;
};

} // namespace

std::optional<nlohmann::ordered_json> readJsonAsNlohmannWould(std::string_view utf8, int maximumNesting)
{
    // A new Reader for each call, so no scratch state carries over between texts.
    return Reader(utf8, maximumNesting).read();
}
