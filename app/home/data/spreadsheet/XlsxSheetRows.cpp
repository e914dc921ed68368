#include "home/data/spreadsheet/XlsxSheetRows.h"

#include "home/data/spreadsheet/XlsxReadBudget.h"
#include "home/data/spreadsheet/XlsxReadError.h"
#include "home/data/spreadsheet/XlsxSharedStrings.h"
#include "home/data/spreadsheet/XlsxSheetGrid.h"
#include "home/data/spreadsheet/XlsxXmlScanner.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

using Token = XlsxXmlScanner::Token;

// The bounds of a sheet in the format: rows 1 to 1048576, columns A to XFD.
constexpr int maximumRow = 1048576;
constexpr int maximumColumns = 16384;

// Whole numbers up to this size are exact in a double and shown without a
// fraction or exponent.
constexpr double largestPlainWholeNumber = 1e15;

[[noreturn]] void outOfBounds(const XlsxXmlScanner &part)
{
    part.fail(QStringLiteral("line %1: cell outside the sheet").arg(part.lineNumber()));
}

// The cell types of the format ("t" attribute), as far as they matter here.
enum class CellType { Number, SharedString, InlineString, Boolean, Text };

CellType cellTypeOf(std::string_view type)
{
    if (type.empty() || type == "n")
        return CellType::Number;
    if (type == "s")
        return CellType::SharedString;
    if (type == "inlineStr")
        return CellType::InlineString;
    if (type == "b")
        return CellType::Boolean;
    return CellType::Text; // "str" (formula text), "e" (error code), "d" (ISO date)
}

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Without the white space QChar::isSpace knows among ASCII characters.
std::string_view trimmedAscii(std::string_view text)
{
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// A whole number in decimal digits with an optional sign, as QString::toLongLong
// reads one; nothing otherwise.
std::optional<qint64> wholeNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    qint64 number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

// Digits of a whole number already in its shortest form, which
// xlsxNumberText shows as they are.
bool isPlainWholeNumber(std::string_view stored)
{
    return !stored.empty() && stored.size() < 16 && (stored.size() == 1 || stored[0] != '0') &&
           std::all_of(stored.begin(), stored.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The row number of a <row>: its "r" attribute, or the row after the last.
int rowNumberOf(XlsxXmlScanner &part, int lastRowNumber)
{
    const std::optional<std::string_view> number = part.attribute("r");
    if (!number || number->empty()) {
        if (lastRowNumber >= maximumRow)
            outOfBounds(part);
        return lastRowNumber + 1;
    }
    const std::optional<qint64> parsed = isAscii(*number) ? wholeNumber(trimmedAscii(*number)) : std::nullopt;
    if (!parsed || *parsed < 1 || *parsed > maximumRow)
        outOfBounds(part);
    return static_cast<int>(*parsed);
}

// xlsxColumnOfReference over ASCII bytes.
std::optional<int> asciiColumnOfReference(std::string_view reference)
{
    int column = 0;
    std::size_t letters = 0;
    for (; letters < reference.size(); ++letters) {
        char c = reference[letters];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            break;
        if (letters == 3)
            return std::nullopt;
        column = column * 26 + (c - 'A' + 1);
    }
    if (letters == 0 || column > maximumColumns)
        return std::nullopt;
    for (std::size_t i = letters; i < reference.size(); ++i) {
        if (reference[i] < '0' || reference[i] > '9')
            return std::nullopt;
    }
    return column - 1;
}

// The column of a <c>: from its "r" attribute, or the column after the last.
int columnOf(XlsxXmlScanner &part, int lastColumn)
{
    const std::optional<std::string_view> reference = part.attribute("r");
    if (!reference || reference->empty()) {
        if (lastColumn + 1 >= maximumColumns)
            outOfBounds(part);
        return lastColumn + 1;
    }
    const std::optional<int> column = isAscii(*reference) ? asciiColumnOfReference(*reference)
                                                          : xlsxColumnOfReference(fromUtf8(*reference));
    if (!column)
        outOfBounds(part);
    return *column;
}

struct StoredCell
{
    bool hasValue = false;  // <v>, its text in the reader's buffer for values
    bool hasInline = false; // <is>, its text in the buffer for inline texts
};

// Reads the children of the <c> element just started, up to its end. The
// texts go to buffers reused from cell to cell: most values are numbers and
// shared-string indices that need no text of their own.
StoredCell readStoredCell(XlsxXmlScanner &part, std::string &value, std::string &inlineText, XlsxReadBudget &budget)
{
    StoredCell cell;
    for (int depth = 1; depth > 0;) {
        switch (part.next()) {
        case Token::StartElement:
            if (part.name() == "v") {
                value.clear();
                part.appendElementText(value, budget); // reads up to and including </v>
                cell.hasValue = true;
            } else if (part.name() == "is") {
                inlineText.clear();
                appendXlsxStringItem(part, inlineText, budget); // up to and including </is>
                cell.hasInline = true;
            } else {
                ++depth;
            }
            break;
        case Token::EndElement:
            --depth;
            break;
        case Token::EndOfDocument: // the scanner refuses a document that ends here
            return cell;
        }
    }
    return cell;
}

[[noreturn]] void noSuchSharedString(const XlsxXmlScanner &part)
{
    part.fail(QStringLiteral("line %1: reference to a shared string that does not exist").arg(part.lineNumber()));
}

std::optional<QString> sharedString(const XlsxXmlScanner &part, std::optional<qint64> index,
                                    const QStringList &sharedStrings)
{
    if (!index || *index < 0 || *index >= sharedStrings.size())
        noSuchSharedString(part);
    const QString &text = sharedStrings.at(*index);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The text form of the non-empty value of a cell of `type`; nothing for an
// empty cell.
std::optional<QString> valueText(const XlsxXmlScanner &part, CellType type, const QString &value,
                                 const QStringList &sharedStrings)
{
    const QStringView trimmed = QStringView(value).trimmed();
    switch (type) {
    case CellType::SharedString: {
        if (trimmed.isEmpty())
            return std::nullopt;
        bool ok = false;
        const qint64 index = trimmed.toLongLong(&ok);
        return sharedString(part, ok ? std::optional<qint64>(index) : std::nullopt, sharedStrings);
    }
    case CellType::Boolean:
        if (trimmed == u"1")
            return QStringLiteral("TRUE");
        if (trimmed == u"0")
            return QStringLiteral("FALSE");
        return value;
    case CellType::Number:
        if (trimmed.isEmpty())
            return std::nullopt;
        return xlsxNumberText(value);
    default:
        return value;
    }
}

// The text form of a cell's value; nothing for an empty cell.
std::optional<QString> cellText(const XlsxXmlScanner &part, CellType type, const StoredCell &cell,
                                std::string_view value, std::string_view inlineText, const QStringList &sharedStrings)
{
    if (type == CellType::InlineString && cell.hasInline)
        return inlineText.empty() ? std::nullopt : std::optional<QString>(fromUtf8(inlineText));
    if (!cell.hasValue || value.empty())
        return std::nullopt;
    // Most cells are shared-string indices and plain numbers: read straight
    // from the bytes, with the rules valueText applies.
    if (type == CellType::SharedString && isAscii(value)) {
        const std::string_view trimmed = trimmedAscii(value);
        if (trimmed.empty())
            return std::nullopt;
        return sharedString(part, wholeNumber(trimmed), sharedStrings);
    }
    if (type == CellType::Number && isPlainWholeNumber(value))
        return QString::fromLatin1(value.data(), static_cast<qsizetype>(value.size()));
    return valueText(part, type, fromUtf8(value), sharedStrings);
}

} // namespace

QList<SpreadsheetRow> readXlsxSheetRows(XlsxXmlScanner &part, const QStringList &sharedStrings, XlsxReadBudget &budget)
{
    XlsxSheetGrid grid(budget);
    std::string value;
    std::string inlineText;
    int rowNumber = 0;
    int column = -1;
    for (Token token = part.next(); token != Token::EndOfDocument; token = part.next()) {
        if (token != Token::StartElement)
            continue;
        if (part.name() == "row") {
            rowNumber = rowNumberOf(part, rowNumber);
            column = -1;
        } else if (part.name() == "c") {
            column = columnOf(part, column);
            const CellType type = cellTypeOf(part.attribute("t").value_or(std::string_view()));
            const StoredCell stored = readStoredCell(part, value, inlineText, budget);
            std::optional<QString> text = cellText(part, type, stored, value, inlineText, sharedStrings);
            if (!text)
                continue;
            const int cellRow = std::max(rowNumber, 1); // a cell outside any <row> belongs to row 1
            grid.place(cellRow, column, std::move(*text));
        }
    }
    return grid.takeRows();
}

std::optional<int> xlsxColumnOfReference(QStringView reference)
{
    int column = 0;
    qsizetype letters = 0;
    for (; letters < reference.size(); ++letters) {
        const char16_t c = reference.at(letters).toUpper().unicode();
        if (c < u'A' || c > u'Z')
            break;
        if (letters == 3)
            return std::nullopt;
        column = column * 26 + (c - u'A' + 1);
    }
    if (letters == 0 || column > maximumColumns)
        return std::nullopt;
    for (qsizetype i = letters; i < reference.size(); ++i) {
        if (reference.at(i) < u'0' || reference.at(i) > u'9')
            return std::nullopt;
    }
    return column - 1;
}

QString xlsxNumberText(QStringView stored)
{
    // Most cells (ports, counts) hold plain whole numbers already in their
    // shortest form: shown as stored, without a round trip through a double.
    const bool plainDigits = !stored.isEmpty() && stored.size() < 16 && (stored.size() == 1 || stored[0] != u'0') &&
                             std::all_of(stored.begin(), stored.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (plainDigits)
        return stored.toString();
    bool ok = false;
    const double number = stored.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return stored.toString();
    if (number == std::trunc(number) && std::abs(number) < largestPlainWholeNumber)
        return QString::number(static_cast<qint64>(number));
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}
