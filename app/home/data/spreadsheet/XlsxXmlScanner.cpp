/*
 * A streaming, checking XML tokenizer for .xlsx parts that works on raw UTF-8 bytes inflated into
 * a growable buffer. next and appendElementText drive scanConstruct, which tries scanConstructAt
 * on the unread bytes [m_begin, m_end) and calls fill to shift out consumed bytes and read more
 * whenever a construct is cut off. Start tags push their name and declared namespace prefixes onto
 * stacks that end tags pop through closeElement. Along the way it refuses malformed names, tags,
 * references and characters, mismatched end tags, a DOCTYPE, and text or a second element outside
 * the root. Views from name(), the attributes and decodedValue point into the buffer or m_decoded
 * and must not be kept past the next scan.
 */
#include "home/data/spreadsheet/XlsxXmlScanner.h"

#include "home/data/spreadsheet/XlsxReadBudget.h"
#include "home/data/spreadsheet/XlsxReadError.h"
#include "home/data/spreadsheet/XlsxZipArchive.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Bytes inflated at a time.
constexpr std::size_t chunkSize = 256 * 1024;
// The longest single tag, text or comment the scanner holds. Cell texts are
// at most 32,767 characters; nothing a producer writes comes near this.
constexpr std::size_t longestConstruct = 16 * 1024 * 1024;

// Character classes, looked up in the scanner's inner loops.
enum CharacterClass : unsigned char {
    // Bit flags, so one table entry can hold several classes and skipName can OR the classes of a
    // whole name into one byte.
    space = 1,
    // Characters of names: ASCII letters, digits, "_:-." and, checked apart,
    // everything beyond ASCII.
    nameCharacter = 2,
    // Characters an attribute value cannot take as they are.
    specialInValue = 4,
    // Characters copied from a text as they are: printable ASCII but "&".
    plainInText = 8,
    // Set on every byte from 0x80 up, lead and continuation bytes alike; a name or value holding
    // one gets the full UTF-8 check.
    nonAscii = 16,
    colon = 32, // in names: a namespace prefix comes before it
};

// Later loops refine earlier ones: bytes below 0x20 are only specialInValue (tab, LF and CR then
// also space), printable ASCII is plainInText, and bytes from 0x80 are name characters that need
// checking. "&" is overwritten to specialInValue alone, so it is neither plain text nor part of a
// name.
constexpr std::array<unsigned char, 256> characterClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (unsigned c = 0; c < 0x20; ++c)
        classes[c] = specialInValue;
    for (unsigned c = 0x20; c < 0x80; ++c)
        classes[c] = plainInText;
    for (unsigned c = 0x80; c < 0x100; ++c)
        classes[c] = nameCharacter | specialInValue | nonAscii;
    for (unsigned c = 'A'; c <= 'Z'; ++c)
        classes[c] |= nameCharacter;
    for (unsigned c = 'a'; c <= 'z'; ++c)
        classes[c] |= nameCharacter;
    for (unsigned c = '0'; c <= '9'; ++c)
        classes[c] |= nameCharacter;
    for (const unsigned char c : {'_', ':', '-', '.'})
        classes[c] |= nameCharacter;
    classes[':'] |= colon;
    for (const unsigned char c : {' ', '\t', '\n', '\r'})
        classes[c] |= space;
    classes['<'] |= specialInValue;
    classes['&'] = specialInValue;
    classes[']'] &= ~plainInText; // "]]>" cannot stand in a text
    return classes;
}();

// The cast makes bytes above 0x7F index 128 to 255 instead of a negative position.
inline unsigned char classOf(char c)
{
    return characterClasses[static_cast<unsigned char>(c)];
}

inline bool isSpace(char c)
{
    return classOf(c) & space;
}

inline const char *skipSpace(const char *p, const char *end)
{
    while (p < end && isSpace(*p))
        ++p;
    return p;
}

// Past the name at `p`; `seen` collects the classes of its characters.
inline const char *skipName(const char *p, const char *end, unsigned char &seen)
{
    for (; p < end; ++p) {
        const unsigned char c = classOf(*p);
        if (!(c & nameCharacter))
            break;
        seen |= c;
    }
    return p;
}

// The first "<" in [p, end), or nothing. Texts between tags are mostly short.
inline const char *findLess(const char *p, const char *end)
{
    // Up to 32 bytes are searched by hand before memchr is called, since a call costs more than a
    // short loop.
    for (const char *shortEnd = std::min(end, p + 32); p < shortEnd; ++p) {
        if (*p == '<')
            return p;
    }
    // Nothing is returned when the hand search already reached `end`.
    return p < end ? static_cast<const char *>(std::memchr(p, '<', end - p)) : nullptr;
}

// The number of line breaks in [begin, end).
qint64 countLines(const char *begin, const char *end)
{
    qint64 lines = 0;
    // Each hit moves p one past the line break; memchr over a zero length finds nothing, ending
    // the loop.
    for (const char *p = begin; (p = static_cast<const char *>(std::memchr(p, '\n', end - p))); ++p)
        ++lines;
    return lines;
}

inline std::string_view localPart(std::string_view qualifiedName)
{
    // Searches from the back: "x:row" gives "row", and a name without a colon is returned whole.
    for (std::size_t i = qualifiedName.size(); i > 0; --i) {
        if (qualifiedName[i - 1] == ':')
            return qualifiedName.substr(i);
    }
    return qualifiedName;
}

// The length of `utf8` as a QString counts it, in UTF-16 code units: what
// the reader's limits are set in.
qsizetype utf16Length(std::string_view utf8)
{
    // E.g. "é" is two bytes of which only the lead counts, giving 1; a four-byte character counts
    // 1 for its lead plus 1 for the lead being 0xF0 or above, giving 2.
    qsizetype units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80; // one for each character,
        units += byte >= 0xF0;          // two beyond the Basic Multilingual Plane
    }
    return units;
}

// The Char production of XML 1.0: tab, LF, CR and the ranges that leave out the surrogates and
// U+FFFE and U+FFFF.
bool isXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Callers pass only values isXmlCharacter accepted, or U+FFFD, so the input is at most U+10FFFF
// and never a surrogate.
void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The length of the well-formed UTF-8 sequence of one allowed character at
// `p` (before `end`), or 0 when there is none.
std::size_t utf8SequenceLength(const unsigned char *p, const unsigned char *end)
{
    const unsigned char lead = *p;
    // ASCII control bytes other than tab, LF and CR give 0.
    if (lead < 0x80)
        return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
    std::size_t length = 0;
    char32_t c = 0;
    // Leads 0xC0 and 0xC1 are left out because they could only encode ASCII in two bytes, and
    // leads above 0xF4 only values beyond U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by `end` counts as invalid.
    if (static_cast<std::size_t>(end - p) < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Three- and four-byte forms must decode above what fewer bytes hold; e.g. E0 80 80 decodes to
    // 0 and is refused. Surrogates and values above U+10FFFF are refused by isXmlCharacter.
    const bool shortest = (length == 3 && c >= 0x800) || (length == 4 && c >= 0x10000) || length == 2;
    return shortest && isXmlCharacter(c) ? length : 0;
}

} // namespace

XlsxXmlScanner::XlsxXmlScanner(const XlsxZipArchive &archive, QString name)
    : m_partName(std::move(name))
{
    const std::optional<quint64> index = archive.find(m_partName);
    if (!index)
        throw XlsxReadError::broken(QStringLiteral("part %1 is missing").arg(m_partName));
    m_file.reset(zip_fopen_index(archive.handle(), *index, 0));
    if (!m_file)
        throw XlsxReadError::broken(
            QStringLiteral("%1, %2").arg(m_partName, QString::fromUtf8(zip_strerror(archive.handle()))));
    m_openNameStarts.reserve(16);
    m_attributes.reserve(8);
    // At least four bytes are read, or the whole part when shorter, so that the start check below
    // sees enough.
    while (m_end < 4 && fill()) {
    }
    const std::string_view start(m_buffer.data(), m_end);
    // A leading three-byte mark is skipped. A zero byte in either of the first two bytes, or
    // either two-byte mark, means another encoding and is refused.
    if (start.substr(0, 3) == "\xEF\xBB\xBF")
        m_begin = 3;
    else if (start.size() >= 2 && (start[0] == '\0' || start[1] == '\0' || start.substr(0, 2) == "\xFF\xFE" ||
                                   start.substr(0, 2) == "\xFE\xFF"))
        fail(QStringLiteral("line 1: only UTF-8 is supported"));
}

// The deleter of m_file, so the zip entry closes however the scanner is left, a throw included.
void XlsxXmlScanner::ZipFileCloser::operator()(zip_file *file) const
{
    zip_fclose(file);
}

XlsxXmlScanner::Token XlsxXmlScanner::next()
{
    // A tag like "<a/>" is handed out as StartElement first; its EndElement follows on the next
    // call, when its stacks are popped. m_name still holds the start tag's name then.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        closeElement();
        return Token::EndElement;
    }
    for (;;) {
        // Texts, CDATA, comments and processing instructions are checked but not kept, since no
        // text is passed.
        switch (scanConstruct(nullptr, nullptr)) {
        case Construct::StartTag:
            return Token::StartElement;
        case Construct::EndTag:
            return Token::EndElement;
        case Construct::End:
            return Token::EndOfDocument;
        default:
            break;
        }
    }
}

void XlsxXmlScanner::appendElementText(std::string &utf8, XlsxReadBudget &budget)
{
    // An empty element has no content; only its pending end is consumed.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        closeElement();
        return;
    }
    for (int depth = 1; depth > 0;) {
        switch (scanConstruct(&utf8, &budget)) {
        case Construct::StartTag:
            // A child written as "<b/>" opens and closes at once, so the depth stays as it was.
            if (m_pendingEnd) {
                m_pendingEnd = false;
                closeElement();
            } else {
                ++depth;
            }
            break;
        case Construct::EndTag:
            --depth;
            break;
        case Construct::End: // scanConstruct refuses a document that ends inside an element
            return;
        default:
            break;
        }
    }
}

std::optional<std::string_view> XlsxXmlScanner::attribute(std::string_view qualifiedName)
{
    // Returns the first match; parseStartTag lets a name repeat only for "xmlns" declarations.
    for (const Attribute &attribute : m_attributes) {
        if (attribute.name == qualifiedName)
            return attribute.plain ? attribute.rawValue : decodedValue(attribute.rawValue);
    }
    return std::nullopt;
}

std::string_view XlsxXmlScanner::decodedValue(std::string_view rawValue)
{
    // Fast path: without "&", tab, LF or CR the raw bytes are already the value.
    if (std::none_of(rawValue.begin(), rawValue.end(), [](char c) { return c == '&' || (isSpace(c) && c != ' '); }))
        return rawValue;
    // White space in a value reads as spaces, a line break written as CR LF
    // as one; characters given by reference stay as they are.
    std::string &decoded = m_decoded.emplace_back();
    for (std::size_t i = 0; i < rawValue.size(); ++i) {
        const char c = rawValue[i];
        if (c == '&') {
            // Each reference was checked by checkAttributeValue when its tag was scanned, so its
            // ";" is present.
            const std::size_t semicolon = rawValue.find(';', i);
            const std::string_view reference = rawValue.substr(i + 1, semicolon - i - 1);
            appendUtf8(decoded, referencedCharacter(reference).value_or(U'\uFFFD')); // checked when scanned
            i = semicolon;
        } else if (c == '\r') {
            decoded.push_back(' ');
            if (i + 1 < rawValue.size() && rawValue[i + 1] == '\n')
                ++i;
        } else {
            decoded.push_back(isSpace(c) ? ' ' : c);
        }
    }
    return decoded;
}

qint64 XlsxXmlScanner::lineNumber() const
{
    // m_linesBefore counts the line breaks in bytes fill has already shifted out; the rest are
    // counted from the buffer start to where the current construct began, so an error names the
    // line its construct starts on.
    return 1 + m_linesBefore + countLines(m_buffer.data(), m_buffer.data() + std::min(m_constructStart, m_end));
}

void XlsxXmlScanner::fail(const QString &reason) const
{
    throw XlsxReadError::broken(QStringLiteral("%1, %2").arg(m_partName, reason));
}

void XlsxXmlScanner::failAtLine(const char *reason) const
{
    fail(QStringLiteral("line %1: %2").arg(lineNumber()).arg(QLatin1String(reason)));
}

XlsxXmlScanner::Construct XlsxXmlScanner::scanConstruct(std::string *text, XlsxReadBudget *budget)
{
    // Each construct is scanned once it lies whole in the buffer; one cut off
    // at the buffer's end is scanned again after the next chunk.
    for (;;) {
        // Set before each attempt so a failure inside the construct reports its starting line.
        m_constructStart = m_begin;
        const char *begin = m_buffer.data() + m_begin;
        const char *end = m_buffer.data() + m_end;
        const std::optional<Construct> construct = scanConstructAt(begin, end, text, budget);
        if (construct) {
            // After the first construct an XML declaration is no longer accepted.
            m_atDocumentStart = false;
            return *construct;
        }
        // fill may move the bytes, so begin and end are taken anew on each pass.
        if (fill())
            continue;
        // The part is read to its end: a text at the end is scanned as it is.
        if (m_begin < m_end && m_buffer[m_begin] != '<')
            continue;
        // The part may end only after a root element was seen and closed, with nothing left over;
        // an empty part or an open element fails.
        if (m_begin == m_end && m_openNameStarts.empty() && m_rootSeen)
            return Construct::End;
        failAtLine("premature end of document");
    }
}

std::optional<XlsxXmlScanner::Construct> XlsxXmlScanner::scanConstructAt(const char *begin, const char *end,
                                                                        std::string *text, XlsxReadBudget *budget)
{
    // nullopt asks for more bytes; every malformed case throws instead.
    if (begin == end)
        return std::nullopt;
    if (*begin != '<') {
        const char *less = findLess(begin, end);
        // Without "<" the text may go on in the next chunk, so it waits until the part is read
        // out.
        if (!less && !m_exhausted)
            return std::nullopt; // the text may go on in the next chunk
        const char *stop = less ? less : end;
        scanText(begin, stop, text, budget);
        m_begin = stop - m_buffer.data();
        return Construct::Text;
    }
    const std::string_view markup(begin, end - begin);
    // A lone "<" cannot tell which construct follows.
    if (markup.size() < 2)
        return std::nullopt;
    if (markup[1] == '/')
        return parseEndTag(begin, end) ? std::optional(Construct::EndTag) : std::nullopt;
    if (markup[1] == '?')
        return scanProcessingInstruction(markup);
    if (markup[1] != '!')
        return parseStartTag(begin, end) ? std::optional(Construct::StartTag) : std::nullopt;

    constexpr std::string_view comment = "<!--";
    constexpr std::string_view cdata = "<![CDATA[";
    // Anything but "<!--" is tested against the CDATA opening; the comparison below then sorts out
    // DOCTYPE and other markup.
    const std::string_view opening = markup.substr(0, 4) == comment ? comment : cdata;
    // Waits until the whole opening can be compared; once the part is exhausted, a short rest
    // fails the comparison instead.
    if (markup.size() <= opening.size() && !m_exhausted)
        return std::nullopt;
    if (markup.substr(0, opening.size()) != opening) {
        if (markup.substr(0, 9) == "<!DOCTYPE")
            failAtLine("a document type declaration is not allowed");
        failAtLine("malformed markup");
    }
    const std::string_view closing = opening == comment ? "-->" : "]]>";
    const std::size_t close = markup.find(closing, opening.size());
    // The closing sequence may lie in the next chunk.
    if (close == std::string_view::npos)
        return std::nullopt;
    const char *content = begin + opening.size();
    const char *contentEnd = begin + close;
    if (opening == comment) {
        // Comment content is checked for allowed UTF-8 characters and then dropped.
        appendCharacters(content, contentEnd, nullptr, nullptr, false);
    } else {
        // CDATA is text, so it needs an open element.
        if (m_openNameStarts.empty())
            failAtLine("text outside the root element");
        // With references off, "&" and "]" are taken literally here; CR LF still reads as LF.
        appendCharacters(content, contentEnd, text, budget, false);
    }
    // The offsets are relative to `begin`, which lies at m_begin.
    m_begin += close + closing.size();
    return opening == comment ? Construct::Skipped : Construct::Cdata;
}

std::optional<XlsxXmlScanner::Construct> XlsxXmlScanner::scanProcessingInstruction(std::string_view markup)
{
    const std::size_t close = markup.find("?>", 2);
    if (close == std::string_view::npos)
        return std::nullopt;
    unsigned char seen = 0;
    // The target is the name right after "<?"; e.g. in "<?xml version=...?>" it is "xml".
    const char *targetEnd = skipName(markup.data() + 2, markup.data() + close, seen);
    const std::string_view target(markup.data() + 2, targetEnd - markup.data() - 2);
    checkName(target, seen);
    const std::string_view content = markup.substr(2 + target.size(), close - 2 - target.size());
    // The target must be followed by white space or by "?>" directly.
    if (!content.empty() && !isSpace(content.front()))
        failAtLine("malformed processing instruction");
    if (target == "xml")
        checkXmlDeclaration(content);
    else
        appendCharacters(content.data(), content.data() + content.size(), nullptr, nullptr, false);
    m_begin += close + 2;
    return Construct::Skipped;
}

void XlsxXmlScanner::checkXmlDeclaration(std::string_view content) const
{
    // version="1.x" [encoding="..."] [standalone="yes|no"], at the very start.
    if (!m_atDocumentStart)
        failAtLine("an XML declaration that is not at the start");
    constexpr std::array<std::string_view, 3> names{"version", "encoding", "standalone"};
    std::size_t nextName = 0;
    const char *p = content.data();
    const char *end = p + content.size();
    for (;;) {
        const char *nameStart = skipSpace(p, end);
        if (nameStart == end)
            break;
        unsigned char seen = 0;
        const char *nameEnd = skipName(nameStart, end, seen);
        const std::string_view name(nameStart, nameEnd - nameStart);
        const char *equals = skipSpace(nameEnd, end);
        const char *quote = equals < end ? skipSpace(equals + 1, end) : end;
        const char *valueEnd =
            quote < end && (*quote == '"' || *quote == '\'') ? std::find(quote + 1, end, *quote) : end;
        // The names must come in the order version, encoding, standalone, each at most once, and
        // the first must be version. The nextName > 0 test keeps it at 0 for the first name, so
        // e.g. "encoding" first fails. "version" then "standalone" skips from 1 to 2.
        while (nextName < names.size() && names[nextName] != name && nextName > 0)
            ++nextName;
        // nameStart == p means no white space before the name; the caller already made sure the
        // content starts with some.
        if (nameStart == p || equals == end || *equals != '=' || valueEnd == end || nextName == names.size() ||
            names[nextName] != name)
            failAtLine("malformed XML declaration");
        const std::string_view value(quote + 1, valueEnd - quote - 1);
        // Only version "1.0" is accepted.
        const bool valid = nextName == 0   ? value == "1.0"
                           : nextName == 1 ? isUtf8Label(value)
                                           : value == "yes" || value == "no";
        if (!valid)
            failAtLine(nextName == 0 ? "unsupported XML version"
                       : nextName == 1 ? "only UTF-8 is supported"
                                       : "malformed XML declaration");
        ++nextName;
        // Continues just past the value's closing quote.
        p = valueEnd + 1;
    }
    // A declaration without pseudo-attributes lacks the version and fails.
    if (nextName == 0)
        failAtLine("malformed XML declaration");
}

bool XlsxXmlScanner::isUtf8Label(std::string_view label)
{
    const QByteArray lower = QByteArray(label.data(), static_cast<qsizetype>(label.size())).toLower();
    // Compared case-insensitively; "us-ascii" is accepted because ASCII text is also valid UTF-8.
    return lower == "utf-8" || lower == "utf8" || lower == "us-ascii";
}

void XlsxXmlScanner::checkName(std::string_view name, unsigned char seen) const
{
    // A name starts with a letter, "_", ":" or a character beyond ASCII.
    const char first = name.empty() ? '0' : name.front();
    if ((first >= '0' && first <= '9') || first == '-' || first == '.')
        failAtLine("malformed name");
    // ASCII name characters already passed by their class; names with bytes from 0x80 also get the
    // full UTF-8 check.
    if (seen & nonAscii)
        appendCharacters(name.data(), name.data() + name.size(), nullptr, nullptr, false);
}

void XlsxXmlScanner::scanText(const char *begin, const char *end, std::string *text, XlsxReadBudget *budget)
{
    // Outside the root element only white space may stand; it is dropped.
    if (m_openNameStarts.empty()) {
        if (skipSpace(begin, end) != end)
            failAtLine("text outside the root element");
        return;
    }
    appendCharacters(begin, end, text, budget, true);
}

void XlsxXmlScanner::appendCharacters(const char *begin, const char *end, std::string *text, XlsxReadBudget *budget,
                                      bool references) const
{
    // Mostly plain ASCII: copied as it is, the characters checked on the way.
    // A line break written as CR LF or CR alone reads as LF.
    const std::size_t startSize = text ? text->size() : 0;
    const char *p = begin;
    const char *copied = p;
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Plain bytes stay in the run since `copied`, which is appended in one piece later.
        if (classOf(*p) & plainInText) {
            ++p;
            continue;
        }
        // "]" is not plain so that "]]>" can be caught in texts; inside CDATA the terminator has
        // already been split off, so only references-on calls check it.
        if (c == ']') {
            if (references && end - p >= 3 && p[1] == ']' && p[2] == '>')
                failAtLine("\"]]>\" in a text");
            ++p;
            continue;
        }
        // Before a CR or a reference is rewritten, the plain run up to it is flushed. Non-ASCII
        // bytes, tab and LF stay in the run and are copied as they are.
        if (text && (c == '\r' || (c == '&' && references)))
            text->append(copied, p - copied);
        if (c == '\r') {
            if (text)
                text->push_back('\n');
            // E.g. "a\r\nb" and "a\rb" both read as "a\nb".
            p += p + 1 < end && p[1] == '\n' ? 2 : 1;
        } else if (c == '&' && references) {
            p = referenceEnd(p, end, text);
        } else {
            const std::size_t length = utf8SequenceLength(reinterpret_cast<const unsigned char *>(p),
                                                          reinterpret_cast<const unsigned char *>(end));
            if (length == 0)
                failAtLine("a character that is not allowed or not UTF-8");
            p += length;
            continue;
        }
        copied = p;
    }
    if (text) {
        text->append(copied, p - copied);
        // Callers pass a budget whenever they pass a text; the charge is in UTF-16 units, as the
        // limits are set.
        budget->spendText(utf16Length(std::string_view(*text).substr(startSize)));
    }
}

const char *XlsxXmlScanner::referenceEnd(const char *amp, const char *end, std::string *referenced) const
{
    // "&name;" with one of the five names, "&#digits;" or "&#xhex;".
    constexpr std::size_t longestReference = 12;
    // At most 12 bytes after "&" are searched for ";", which fits "#x10FFFF" and every named
    // reference; a longer one, e.g. with many leading zeros, fails as malformed.
    const std::string_view rest(amp + 1, std::min<std::size_t>(end - amp - 1, longestReference));
    const std::size_t semicolon = rest.find(';');
    if (semicolon == std::string_view::npos)
        failAtLine("malformed reference");
    const std::optional<char32_t> character = referencedCharacter(rest.substr(0, semicolon));
    if (!character)
        failAtLine("unknown or invalid reference");
    if (referenced)
        appendUtf8(*referenced, *character);
    // E.g. for "&amp;" the semicolon is at 3 in `rest`, so the result points five bytes past
    // `amp`.
    return amp + 1 + semicolon + 1;
}

std::optional<char32_t> XlsxXmlScanner::referencedCharacter(std::string_view reference)
{
    if (reference == "lt")
        return U'<';
    if (reference == "gt")
        return U'>';
    if (reference == "amp")
        return U'&';
    if (reference == "apos")
        return U'\'';
    if (reference == "quot")
        return U'"';
    // Besides the five names only "#" followed by at least one more character can be a reference.
    if (reference.size() < 2 || reference[0] != '#')
        return std::nullopt;
    // Only a lowercase "x" marks hex: "&#X41;" reads its digits as "X41" and is refused.
    const bool hex = reference[1] == 'x';
    const std::string_view digits = reference.substr(hex ? 2 : 1);
    if (digits.empty())
        return std::nullopt;
    char32_t value = 0;
    for (const char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        // Refusing once the value exceeds U+10FFFF, before another digit is added, keeps char32_t
        // from overflowing: at most 0x10FFFF * 16 + 15.
        if (digit < 0 || value > 0x10FFFF)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    // E.g. "&#0;" and "&#xD800;" are refused.
    if (!isXmlCharacter(value))
        return std::nullopt;
    return value;
}

bool XlsxXmlScanner::parseStartTag(const char *begin, const char *end)
{
    unsigned char seen = 0;
    const char *p = skipName(begin + 1, end, seen);
    // false means the tag goes on past the buffer and is scanned again after the next fill.
    if (p == end)
        return false;
    const std::string_view qualifiedName(begin + 1, p - begin - 1);
    // The name must end at white space, ">" or "/"; e.g. "<a=" fails.
    if (qualifiedName.empty() || !(isSpace(*p) || *p == '>' || *p == '/'))
        failAtLine("malformed start tag");
    checkName(qualifiedName, seen);
    // The attributes and decoded values of the previous tag are dropped, so views into them from
    // earlier calls no longer hold.
    m_attributes.clear();
    if (!m_decoded.empty())
        m_decoded.clear();
    bool empty = false;
    unsigned char namesSeen = seen;
    for (;;) {
        const char *afterSpace = skipSpace(p, end);
        if (afterSpace == end)
            return false;
        // An attribute must be set off by white space: `<a b="1"c="2">` fails.
        const bool spaced = afterSpace != p;
        p = afterSpace;
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/') {
            if (p + 1 == end)
                return false;
            if (p[1] != '>')
                failAtLine("malformed start tag");
            p += 2;
            empty = true;
            break;
        }
        // name = "value" or 'value'
        unsigned char nameSeen = 0;
        const char *nameEnd = skipName(p, end, nameSeen);
        const char *equals = skipSpace(nameEnd, end);
        if (equals == end)
            return false;
        const char *quote = skipSpace(equals + 1, end);
        if (quote == end)
            return false;
        if (!spaced || nameEnd == p || *equals != '=' || (*quote != '"' && *quote != '\''))
            failAtLine("malformed attribute");
        const std::string_view name(p, nameEnd - p);
        checkName(name, nameSeen);
        namesSeen |= nameSeen;
        // The value up to its closing quote, noting what it needs checked.
        const char *valueEnd = quote + 1;
        unsigned char valueSeen = 0;
        // The OR of the value bytes' classes tells whether any byte needs a check.
        for (; valueEnd < end && *valueEnd != *quote; ++valueEnd)
            valueSeen |= classOf(*valueEnd);
        if (valueEnd == end)
            return false;
        const std::string_view value(quote + 1, valueEnd - quote - 1);
        // A value of printable ASCII without "<" or "&" needs neither a check nor decoding.
        const bool plain = !(valueSeen & specialInValue);
        if (!plain)
            checkAttributeValue(value);
        for (const Attribute &earlier : m_attributes) {
            // As Qt's reader did, a namespace declared twice is let pass.
            if (earlier.name == name && name.substr(0, 5) != "xmlns")
                failAtLine("repeated attribute");
        }
        m_attributes.push_back(Attribute{name, value, plain});
        p = valueEnd + 1;
    }
    // A second element at top level is refused.
    if (m_openNameStarts.empty() && m_rootSeen)
        failAtLine("content after the root element");
    m_rootSeen = true;
    m_begin = p - m_buffer.data();
    // A view into the buffer, valid until fill next moves it.
    m_name = localPart(qualifiedName);
    // A mark is pushed for every element, declaring or not, so closeElement can always pop one.
    m_prefixMarks.push_back(m_declaredPrefixes.size());
    // Prefix work runs only when some name in the tag holds a colon; both "xmlns:x" declarations
    // and prefixed names do.
    if (namesSeen & colon)
        declareAndCheckPrefixes(qualifiedName);
    // Names are kept end to end in one string with their start offsets: after "<a><bc>" it holds
    // "abc" with starts 0 and 1.
    m_openNameStarts.push_back(m_openNames.size());
    m_openNames.append(qualifiedName);
    // An empty element's end is handed out by the next call.
    m_pendingEnd = empty;
    return true;
}

void XlsxXmlScanner::declareAndCheckPrefixes(std::string_view qualifiedName)
{
    constexpr std::string_view declaration = "xmlns:";
    // Declarations are collected before any name is checked, so an element may use a prefix it
    // declares itself.
    for (const Attribute &attribute : m_attributes) {
        if (attribute.name.substr(0, declaration.size()) == declaration)
            m_declaredPrefixes.emplace_back(attribute.name.substr(declaration.size()));
    }
    const auto checkPrefixOf = [this](std::string_view name) {
        const std::size_t colonAt = name.find(':');
        if (colonAt == std::string_view::npos)
            return;
        const std::string_view prefix = name.substr(0, colonAt);
        // The prefixes "xml" and "xmlns" are bound by the Namespaces in XML standard and need no
        // declaration.
        if (prefix == "xml" || prefix == "xmlns" ||
            std::find(m_declaredPrefixes.rbegin(), m_declaredPrefixes.rend(), prefix) != m_declaredPrefixes.rend())
            return;
        failAtLine("a namespace prefix that is not declared");
    };
    checkPrefixOf(qualifiedName);
    for (const Attribute &attribute : m_attributes)
        checkPrefixOf(attribute.name);
}

void XlsxXmlScanner::checkAttributeValue(std::string_view value) const
{
    const char *end = value.data() + value.size();
    for (const char *p = value.data(); p < end;) {
        // "<" may not stand in an attribute value, even as a literal character.
        if (*p == '<')
            failAtLine("malformed attribute");
        if (*p == '&') {
            // Each reference is validated here, so decodedValue can later rely on its ";".
            p = referenceEnd(p, end, nullptr);
            continue;
        }
        const std::size_t length =
            utf8SequenceLength(reinterpret_cast<const unsigned char *>(p), reinterpret_cast<const unsigned char *>(end));
        if (length == 0)
            failAtLine("a character that is not allowed or not UTF-8");
        p += length;
    }
}

bool XlsxXmlScanner::parseEndTag(const char *begin, const char *end)
{
    unsigned char seen = 0;
    const char *nameEnd = skipName(begin + 2, end, seen);
    const char *close = skipSpace(nameEnd, end);
    // White space may stand before ">", and the tag waits for more bytes until its ">" is in the
    // buffer.
    if (close == end)
        return false;
    const std::string_view qualifiedName(begin + 2, nameEnd - begin - 2);
    // Names are compared as written, prefix included: "<x:a>" must close with "</x:a>".
    if (*close != '>' || m_openNameStarts.empty() || openName() != qualifiedName)
        failAtLine("an end tag that does not match its start");
    closeElement();
    m_begin = close + 1 - m_buffer.data();
    // qualifiedName points into the buffer, not into m_openNames, so it stays readable after
    // closeElement.
    m_name = localPart(qualifiedName);
    return true;
}

std::string_view XlsxXmlScanner::openName() const
{
    // The innermost open element's qualified name, the tail of m_openNames from its start offset.
    return std::string_view(m_openNames).substr(m_openNameStarts.back());
}

void XlsxXmlScanner::closeElement()
{
    // Pops both stacks in step, dropping the closed element's name and the prefixes it declared.
    m_openNames.resize(m_openNameStarts.back());
    m_openNameStarts.pop_back();
    m_declaredPrefixes.resize(m_prefixMarks.back());
    m_prefixMarks.pop_back();
}

bool XlsxXmlScanner::fill()
{
    if (m_exhausted)
        return false;
    // Consumed bytes are counted for line numbers before they are shifted out of the buffer.
    if (m_begin > 0) {
        m_linesBefore += countLines(m_buffer.data(), m_buffer.data() + m_begin);
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
        m_constructStart = 0;
    }
    // What is left is one construct still going on.
    if (m_end >= longestConstruct)
        throw XlsxReadError::tooLarge(
            QStringLiteral("%1 holds a tag or text longer than %2 bytes").arg(m_partName).arg(longestConstruct));
    // As much as is pending, so that a long text costs linear time, up to
    // the longest construct.
    const std::size_t wanted = std::max(chunkSize, std::min(m_end, longestConstruct - m_end));
    // The buffer only grows; it is not shrunk after a long construct.
    if (m_buffer.size() < m_end + wanted)
        m_buffer.resize(m_end + wanted);
    const zip_int64_t read = zip_fread(m_file.get(), m_buffer.data() + m_end, wanted);
    if (read < 0)
        fail(QString::fromUtf8(zip_file_strerror(m_file.get())));
    if (read == 0) {
        m_exhausted = true;
        return false;
    }
    m_end += static_cast<std::size_t>(read);
    return true;
}
