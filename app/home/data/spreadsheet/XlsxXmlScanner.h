#pragma once

#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class XlsxReadBudget;
class XlsxZipArchive;
struct zip_file;

// One XML part of an .xlsx archive, read as a stream of elements. The part is
// inflated a chunk at a time, so a large sheet never sits in memory as a
// whole, and scanned in place: names and attribute values are views into the
// chunk, and only the texts a reader asks for are copied out.
//
// The scanner knows the little of XML the parts of a workbook use: elements
// with attributes, character data with the five named entities and character
// references, CDATA sections, comments and processing instructions, UTF-8. It
// checks what a reading depends on (elements nest and close, references and
// texts are well formed) and refuses a document type declaration. Element
// names are matched by their local part, as the producers' prefixes vary;
// attributes by their full name.
//
// Malformed or truncated XML throws XlsxReadError naming the part and the
// line.
class XlsxXmlScanner
{
public:
    enum class Token { StartElement, EndElement, EndOfDocument };

    // Throws XlsxReadError when the archive has no part `name` or it cannot
    // be opened.
    XlsxXmlScanner(const XlsxZipArchive &archive, QString name);
    XlsxXmlScanner(const XlsxXmlScanner &) = delete;
    XlsxXmlScanner &operator=(const XlsxXmlScanner &) = delete;

    // The next start or end of an element; the text between them is passed
    // over. An empty element (<c/>) gives its start, then its end.
    Token next();

    // The local name of the element just started or ended ("c" for <x:c>).
    std::string_view name() const { return m_name; }
    // The value of the current start element's attribute `qualifiedName`,
    // with references replaced; nothing when it has none. Valid until next().
    std::optional<std::string_view> attribute(std::string_view qualifiedName);
    // The attributes of the current start element by their full names, raw.
    struct Attribute
    {
        std::string_view name;
        std::string_view rawValue;
        bool plain = true; // the raw value needs no decoding
    };
    const std::vector<Attribute> &attributes() const { return m_attributes; }
    // `rawValue` of one of attributes() with references replaced.
    std::string_view decodedValue(std::string_view rawValue);

    // Appends, as UTF-8, all character data up to the end of the element
    // just started, the text of its child elements included, and reads up to
    // and including that end. The characters are spent from `budget`.
    void appendElementText(std::string &utf8, XlsxReadBudget &budget);

    // The line the scanner is at, 1 for the first; for messages.
    qint64 lineNumber() const;
    const QString &partName() const { return m_partName; }

    [[noreturn]] void fail(const QString &reason) const;

private:
    enum class Construct { Text, StartTag, EndTag, Skipped, Cdata, End };

    // Scans the next construct: text (appended to `text` when given), a tag,
    // a comment or the like. Tags open and close elements.
    Construct scanConstruct(std::string *text, XlsxReadBudget *budget);
    // The same for the bytes [begin, end) at the buffer's start; nothing when
    // the construct goes on past `end`.
    std::optional<Construct> scanConstructAt(const char *begin, const char *end, std::string *text,
                                             XlsxReadBudget *budget);
    std::optional<Construct> scanProcessingInstruction(std::string_view markup);
    void checkXmlDeclaration(std::string_view content) const;
    static bool isUtf8Label(std::string_view label);
    // Each parses a whole tag, or yields false when it goes on past `end`.
    bool parseStartTag(const char *begin, const char *end);
    bool parseEndTag(const char *begin, const char *end);
    void checkName(std::string_view name, unsigned char seenClasses) const;
    void checkAttributeValue(std::string_view value) const;
    // Takes the namespace prefixes the start tag just parsed declares, and
    // refuses a prefix of its name or attributes that is not declared.
    void declareAndCheckPrefixes(std::string_view qualifiedName);
    void scanText(const char *begin, const char *end, std::string *text, XlsxReadBudget *budget);
    // Checks characters and appends them to `text` when given, references
    // replaced unless `references` is false (CDATA, comments).
    void appendCharacters(const char *begin, const char *end, std::string *text, XlsxReadBudget *budget,
                          bool references) const;
    // Past the reference starting at `amp`, its character appended to
    // `referenced` when given.
    const char *referenceEnd(const char *amp, const char *end, std::string *referenced) const;
    static std::optional<char32_t> referencedCharacter(std::string_view reference);
    std::string_view openName() const;
    void closeElement();
    // Drops the scanned bytes and inflates the next chunk; false at the end
    // of the part.
    bool fill();
    [[noreturn]] void failAtLine(const char *reason) const;

    struct ZipFileCloser
    {
        void operator()(zip_file *file) const;
    };

    QString m_partName;
    // Closed also when the constructor throws.
    std::unique_ptr<zip_file, ZipFileCloser> m_file;
    bool m_exhausted = false;

    std::vector<char> m_buffer;
    std::size_t m_begin = 0;  // first byte not yet scanned
    std::size_t m_end = 0;    // past the last byte read
    qint64 m_linesBefore = 0; // line breaks in the bytes dropped from the buffer
    std::size_t m_constructStart = 0;
    bool m_atDocumentStart = true;

    // The names of the open elements as written, one after the other, and
    // where each starts.
    std::string m_openNames;
    std::vector<std::size_t> m_openNameStarts;
    // The namespace prefixes in scope, and how many of them were declared
    // before each open element.
    std::vector<std::string> m_declaredPrefixes;
    std::vector<std::size_t> m_prefixMarks;
    bool m_rootSeen = false;
    bool m_pendingEnd = false; // an empty element's end comes next
    std::string_view m_name;
    std::vector<Attribute> m_attributes;
    std::deque<std::string> m_decoded; // attribute values with references replaced
};
