#include "home/data/spreadsheet/XlsxSheetRows.h"

#include "home/data/spreadsheet/XlsxReadError.h"
#include "home/data/spreadsheet/XlsxSharedStrings.h"
#include "home/data/spreadsheet/XlsxXmlPart.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// The bounds of a sheet in the format: rows 1 to 1048576, columns A to XFD.
constexpr int maximumRow = 1048576;
constexpr int maximumColumns = 16384;

// Whole numbers up to this size are exact in a double and shown without a
// fraction or exponent.
constexpr double largestPlainWholeNumber = 1e15;

[[noreturn]] void outOfBounds(const XlsxXmlPart &part)
{
    throw XlsxReadError::broken(
        QStringLiteral("%1, line %2: cell outside the sheet").arg(part.name()).arg(part.xml().lineNumber()));
}

// The cell types of the format ("t" attribute), as far as they matter here.
enum class CellType { Number, SharedString, InlineString, Boolean, Text };

CellType cellTypeOf(QStringView type)
{
    if (type.isEmpty() || type == u"n")
        return CellType::Number;
    if (type == u"s")
        return CellType::SharedString;
    if (type == u"inlineStr")
        return CellType::InlineString;
    if (type == u"b")
        return CellType::Boolean;
    return CellType::Text; // "str" (formula text), "e" (error code), "d" (ISO date)
}

struct StoredCell
{
    bool hasValue = false;             // <v>, its text in the reader's scratch buffer
    std::optional<QString> inlineText; // <is>
};

// Reads the children of the <c> element just started, up to its end. The
// text of <v> goes to `value`, a buffer reused from cell to cell: most values
// are numbers and shared-string indices that need no text of their own.
StoredCell readStoredCell(XlsxXmlPart &part, QString &value)
{
    StoredCell cell;
    for (int depth = 1; depth > 0;) {
        switch (part.readNext()) {
        case QXmlStreamReader::StartElement:
            if (part.xml().name() == u"v") {
                value.resize(0);
                part.appendElementText(value); // reads up to and including </v>
                cell.hasValue = true;
            } else if (part.xml().name() == u"is") {
                cell.inlineText = readXlsxStringItem(part); // up to and including </is>
            } else {
                ++depth;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return cell;
}

SpreadsheetCell cellText(const XlsxXmlPart &part, CellType type, const StoredCell &cell, const QString &value,
                         const QStringList &sharedStrings)
{
    if (type == CellType::InlineString)
        return cell.inlineText ? cell.inlineText : (cell.hasValue ? SpreadsheetCell(value) : std::nullopt);
    if (!cell.hasValue)
        return std::nullopt;
    const QStringView trimmed = QStringView(value).trimmed();
    switch (type) {
    case CellType::SharedString: {
        bool ok = false;
        const qsizetype index = trimmed.toLongLong(&ok);
        if (!ok || index < 0 || index >= sharedStrings.size())
            throw XlsxReadError::broken(QStringLiteral("%1, line %2: reference to a shared string that does not exist")
                                            .arg(part.name())
                                            .arg(part.xml().lineNumber()));
        return sharedStrings.at(index);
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

// Puts `text` at (`rowNumber`, `column`), growing the grid as needed.
void place(QList<SpreadsheetRow> &rows, int rowNumber, int column, QString text)
{
    if (rows.size() < rowNumber)
        rows.resize(rowNumber);
    SpreadsheetRow &row = rows[rowNumber - 1];
    if (row.size() <= column)
        row.resize(column + 1);
    row[column] = std::move(text);
}

} // namespace

QList<SpreadsheetRow> readXlsxSheetRows(XlsxXmlPart &part, const QStringList &sharedStrings)
{
    QList<SpreadsheetRow> rows;
    QString value;
    qsizetype lastRowWithValue = 0;
    int rowNumber = 0;
    int column = -1;
    while (part.readNext() != QXmlStreamReader::EndDocument) {
        const QXmlStreamReader &xml = part.xml();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            const QXmlStreamAttributes attributes = xml.attributes(); // shares the reader's data
            const QStringView number = attributes.value(QLatin1String("r"));
            if (number.isEmpty()) {
                ++rowNumber;
            } else {
                bool ok = false;
                rowNumber = number.toInt(&ok);
                if (!ok)
                    outOfBounds(part);
            }
            if (rowNumber < 1 || rowNumber > maximumRow)
                outOfBounds(part);
            column = -1;
        } else if (xml.name() == u"c") {
            const QXmlStreamAttributes attributes = xml.attributes();
            const QStringView reference = attributes.value(QLatin1String("r"));
            if (reference.isEmpty()) {
                ++column;
            } else {
                const std::optional<int> referenced = xlsxColumnOfReference(reference);
                if (!referenced)
                    outOfBounds(part);
                column = *referenced;
            }
            if (column >= maximumColumns)
                outOfBounds(part);
            const CellType type = cellTypeOf(attributes.value(QLatin1String("t")));
            const StoredCell stored = readStoredCell(part, value);
            SpreadsheetCell text = cellText(part, type, stored, value, sharedStrings);
            if (!text)
                continue;
            const int cellRow = std::max(rowNumber, 1); // a cell outside any <row> belongs to row 1
            place(rows, cellRow, column, std::move(*text));
            lastRowWithValue = std::max<qsizetype>(lastRowWithValue, cellRow);
        }
    }
    rows.resize(lastRowWithValue);
    return rows;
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
