#include "home/data/spreadsheet/XlsxSheetRows.h"

#include "home/data/spreadsheet/XlsxReadBudget.h"
#include "home/data/spreadsheet/XlsxReadError.h"
#include "home/data/spreadsheet/XlsxSharedStrings.h"
#include "home/data/spreadsheet/XlsxSheetGrid.h"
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
StoredCell readStoredCell(XlsxXmlPart &part, QString &value, XlsxReadBudget &budget)
{
    StoredCell cell;
    for (int depth = 1; depth > 0;) {
        switch (part.readNext()) {
        case QXmlStreamReader::StartElement:
            if (part.xml().name() == u"v") {
                value.resize(0);
                part.appendElementText(value, budget); // reads up to and including </v>
                cell.hasValue = true;
            } else if (part.xml().name() == u"is") {
                cell.inlineText = readXlsxStringItem(part, budget); // up to and including </is>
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

// The text form of a cell's value; nothing for an empty cell.
std::optional<QString> cellText(const XlsxXmlPart &part, CellType type, const StoredCell &cell, const QString &value,
                                const QStringList &sharedStrings)
{
    if (type == CellType::InlineString && cell.inlineText)
        return cell.inlineText->isEmpty() ? std::nullopt : cell.inlineText;
    if (!cell.hasValue || value.isEmpty())
        return std::nullopt;
    const QStringView trimmed = QStringView(value).trimmed();
    switch (type) {
    case CellType::SharedString: {
        if (trimmed.isEmpty())
            return std::nullopt;
        bool ok = false;
        const qsizetype index = trimmed.toLongLong(&ok);
        if (!ok || index < 0 || index >= sharedStrings.size())
            throw XlsxReadError::broken(QStringLiteral("%1, line %2: reference to a shared string that does not exist")
                                            .arg(part.name())
                                            .arg(part.xml().lineNumber()));
        const QString &text = sharedStrings.at(index);
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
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

} // namespace

QList<SpreadsheetRow> readXlsxSheetRows(XlsxXmlPart &part, const QStringList &sharedStrings, XlsxReadBudget &budget)
{
    XlsxSheetGrid grid(budget);
    QString value;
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
            const StoredCell stored = readStoredCell(part, value, budget);
            std::optional<QString> text = cellText(part, type, stored, value, sharedStrings);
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
