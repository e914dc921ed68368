#include "support/SpreadsheetFiles.h"

#include "home/data/spreadsheet/XlsxReadError.h"
#include "home/data/spreadsheet/XlsxSheetRows.h"
#include "home/data/spreadsheet/XlsxWorkbookReader.h"

#include <gtest/gtest.h>

namespace {

using test_support::fixtureBytes;
using test_support::WrittenRow;
using test_support::xlsxWrittenByLibxlsxwriter;
using test_support::zipArchiveOf;

// The expectations are written as a grid from row 1 to the last row with a
// value, every cell in place up to the last of its row, an empty or missing
// cell as nothing.
using GridCell = std::optional<QString>;
using GridRow = QList<GridCell>;

const GridCell none = std::nullopt;

GridCell text(const char *value)
{
    return QString::fromUtf8(value);
}

QList<GridRow> grid(const QList<SpreadsheetRow> &rows)
{
    QList<GridRow> result;
    for (const SpreadsheetRow &row : rows) {
        result.resize(row.number);
        GridRow &cells = result.last();
        for (const SpreadsheetCell &cell : row.cells) {
            cells.resize(cell.column + 1);
            cells[cell.column] = cell.text;
        }
    }
    return result;
}

XlsxSheet firstSheet(const QByteArray &bytes)
{
    std::optional<XlsxSheet> sheet = readFirstXlsxSheet(bytes);
    if (!sheet)
        throw std::runtime_error("the workbook has no sheet");
    return std::move(*sheet);
}

// The text of the XlsxReadError reading `bytes` throws, or "" when it reads.
QString readErrorOf(const QByteArray &bytes)
{
    try {
        readFirstXlsxSheet(bytes);
    } catch (const XlsxReadError &error) {
        return error.text();
    }
    return {};
}

const QByteArray workbookXml =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
          xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
  <sheets><sheet name="First" sheetId="2" r:id="rId7"/><sheet name="Second" sheetId="1" r:id="rId1"/></sheets>
</workbook>)";

const QByteArray workbookRelationships =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
  <Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
  <Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="./sheets/../worksheets/first.xml"/>
  <Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="/xl/strings.xml"/>
</Relationships>)";

QByteArray sheetXml(const QByteArray &sheetData)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
           sheetData + "</sheetData></worksheet>";
}

// A workbook put together by hand, the first sheet holding `sheetData`. The
// second sheet must never be read.
QByteArray handMadeWorkbook(const QByteArray &sheetData, const QByteArray &sharedStrings = {})
{
    QList<QPair<QString, QByteArray>> entries{
        {QStringLiteral("xl/workbook.xml"), workbookXml},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRelationships},
        {QStringLiteral("xl/worksheets/first.xml"), sheetXml(sheetData)},
        {QStringLiteral("xl/worksheets/sheet1.xml"), QByteArray("<broken")},
    };
    if (!sharedStrings.isEmpty())
        entries.append(
            {QStringLiteral("xl/strings.xml"),
             R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + sharedStrings + "</sst>"});
    return zipArchiveOf(entries);
}

TEST(XlsxReaderTest, ReadsTheFirstSheetSavedByLibreOffice)
{
    const XlsxSheet sheet = firstSheet(fixtureBytes(QStringLiteral("spreadsheets/libreoffice_devices.xlsx")));
    EXPECT_EQ(sheet.name, QStringLiteral("libreoffice_devices"));
    const QList<GridRow> expected{
        {text("Note"), text("Port"), text("Device Name")},
        {text("first"), text("40000"), text("T000.07")},
        {},
        {none, text("40001"), text("T000.08")},
        {text("half"), text("40000.5"), text("T000.09")},
        {text("flag"), text("TRUE"), text("T000.10")},
        {text("Dây chuyền"), text("502"), text("LINE.01")},
        {text("unit"), text("40003 kW"), text("T000.11")},
    };
    EXPECT_EQ(grid(sheet.rows), expected);
}

TEST(XlsxReaderTest, ReadsTheFirstSheetWrittenByOpenpyxl)
{
    const XlsxSheet sheet = firstSheet(fixtureBytes(QStringLiteral("spreadsheets/openpyxl_devices.xlsx")));
    EXPECT_EQ(sheet.name, QStringLiteral("Devices"));
    const QList<GridRow> expected{
        {text("Port"), none, text("  DEVICE NAME  ")},
        {text("40000"), none, text("T000.07")}, // B2 is a formula without a stored value
        {text("40000.5"), none, text("T000.08")},
        {text("TRUE"), none, text("T000.09")},
        {text("40001"), none, text(" T000.10 ")},
        {},
        {text("40002")},
        {text("40005"), none, text("T000.07")},
    };
    EXPECT_EQ(grid(sheet.rows), expected);
}

TEST(XlsxReaderTest, ReadsWorkbooksWrittenByLibxlsxwriter)
{
    const QList<WrittenRow> written{
        {QStringLiteral("Device Name"), QStringLiteral("Port")},
        {QStringLiteral("T000.01"), 40000.0},
        {},
        {std::monostate{}, 5.5, true, false},
        {QStringLiteral("Dây"), 1e20, QString()}, // libxlsxwriter writes no cell for an empty text
    };
    const QList<GridRow> expected{
        {text("Device Name"), text("Port")},
        {text("T000.01"), text("40000")},
        {},
        {none, text("5.5"), text("TRUE"), text("FALSE")},
        {text("Dây"), text("1e+20")},
    };
    // Shared strings by default; inline strings in constant-memory mode.
    for (const bool constantMemory : {false, true}) {
        const XlsxSheet sheet = firstSheet(xlsxWrittenByLibxlsxwriter(written, constantMemory));
        EXPECT_EQ(sheet.name, QStringLiteral("Written"));
        EXPECT_EQ(grid(sheet.rows), expected) << "constant memory: " << constantMemory;
    }
}

TEST(XlsxReaderTest, PlacesCellsByReferenceAndReadsEveryValueKind)
{
    const QByteArray data = R"(
      <row r="2"><c r="C2" t="s"><v>1</v></c><c r="A2" t="s"><v> 0 </v></c></row>
      <row><c t="inlineStr"><is><r><t>in</t></r><r><t xml:space="preserve">line </t></r></is></c><c t="n"><v>4E4</v></c></row>
      <row r="5" spans="1:9"><c r="AA5" t="str"><f>A1</f><v>formula text</v></c><c r="B5" t="e"><v>#N/A</v></c></row>
      <row r="6"><c r="A6" s="3"/><c r="B6"><v>-0.25</v></c><c r="C6" t="d"><v>2024-01-02T00:00:00</v></c></row>
      <row r="7"><c r="A7" s="3"/></row>
      <row r="9"><c r="B9" s="1"><v></v></c></row>)";
    const QByteArray strings = R"(<si><t>Zero &amp; one</t></si>
      <si><r><t>Ri</t></r><r><rPr><b/></rPr><t>ch</t></r><rPh sb="0" eb="1"><t>ignored</t></rPh></si>)";
    const XlsxSheet sheet = firstSheet(handMadeWorkbook(data, strings));
    EXPECT_EQ(sheet.name, QStringLiteral("First"));
    GridRow fifth(27);
    fifth[1] = text("#N/A");
    fifth[26] = text("formula text");
    const QList<GridRow> expected{
        {},    {text("Zero & one"), none, text("Rich")},           {text("inline "), text("40000")}, {},
        fifth, {none, text("-0.25"), text("2024-01-02T00:00:00")},
    };
    EXPECT_EQ(grid(sheet.rows), expected);
}

TEST(XlsxReaderTest, RowsAndCellsOutOfOrderArePlacedByReference)
{
    // A later value for a cell replaces an earlier one.
    const QByteArray data = R"(
      <row r="3"><c r="B3"><v>1</v></c></row>
      <row r="1"><c r="C1"><v>2</v></c><c r="A1"><v>3</v></c></row>
      <row r="3"><c r="A3"><v>4</v></c><c r="B3"><v>5</v></c></row>)";
    const XlsxSheet sheet = firstSheet(handMadeWorkbook(data));
    EXPECT_EQ(grid(sheet.rows), (QList<GridRow>{{text("3"), none, text("2")}, {}, {text("4"), text("5")}}));
    EXPECT_EQ(sheet.rows.size(), 2);
    EXPECT_EQ(sheet.lastRowNumber(), 3);
}

TEST(XlsxReaderTest, EmptyValuesAreEmptyCellsWhateverTheirType)
{
    // Some producers write a shared-string cell with an empty value element.
    const QByteArray data = R"(
      <row r="1"><c r="A1" t="s"><v/></c><c r="B1" t="s"><v>0</v></c><c r="C1" t="s"><v> </v></c></row>
      <row r="2"><c r="A2" t="b"><v/></c><c r="B2" t="str"><v></v></c><c r="C2" t="inlineStr"><is><t/></is></c>
                 <c r="D2" t="e"><v/></c><c r="E2"><v/></c><c r="F2" t="s"><v>1</v></c></row>
      <row r="3"><c r="A3" t="s"><v/></c></row>)";
    const XlsxSheet sheet = firstSheet(handMadeWorkbook(data, "<si><t>T000.01</t></si><si><t/></si>"));
    EXPECT_EQ(grid(sheet.rows), (QList<GridRow>{{none, text("T000.01")}}));
}

TEST(XlsxReaderTest, AValueFarToTheRightCostsOneCell)
{
    // Each row holds one value in the last column the format allows: each is
    // kept as one cell, not as a row of 16,384.
    constexpr int rows = 20000;
    QByteArray data;
    for (int row = 1; row <= rows; ++row) {
        const QByteArray number = QByteArray::number(row);
        data += "<row r=\"" + number + "\"><c r=\"XFD" + number + "\"><v>" + number + "</v></c></row>";
    }
    const XlsxSheet sheet = firstSheet(handMadeWorkbook(data));
    ASSERT_EQ(sheet.rows.size(), rows);
    qsizetype cells = 0;
    for (const SpreadsheetRow &row : sheet.rows)
        cells += row.cells.size();
    EXPECT_EQ(cells, rows);
    EXPECT_EQ(sheet.rows.last(), (SpreadsheetRow{rows, {SpreadsheetCell{16383, QStringLiteral("20000")}}}));

    // A value in the last row the format allows: the rows above are not held.
    const XlsxSheet far = firstSheet(handMadeWorkbook(R"(<row r="1048576"><c r="XFD1048576"><v>7</v></c></row>)"));
    EXPECT_EQ(far.rows, (QList<SpreadsheetRow>{{1048576, {SpreadsheetCell{16383, QStringLiteral("7")}}}}));
    EXPECT_EQ(far.lastRowNumber(), 1048576);
}

TEST(XlsxReaderTest, AWorkbookBeyondTheLimitsIsRefusedWithAClearText)
{
    // One shared string and three cells; 13 characters of text in all.
    const QByteArray data = R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1" t="s"><v>0</v></c>
      <c r="C1" t="inlineStr"><is><t>T000.01</t></is></c></row>)";
    const QByteArray bytes = handMadeWorkbook(data, "<si><t>Port</t></si>");
    const auto errorWithin = [&bytes](qsizetype cells, qsizetype textCharacters) {
        try {
            readFirstXlsxSheet(bytes, XlsxReadLimits{cells, textCharacters});
        } catch (const XlsxReadError &error) {
            return error.text();
        }
        return QString();
    };
    EXPECT_EQ(errorWithin(4, 13), QString());
    EXPECT_EQ(errorWithin(3, 13), QStringLiteral("Spreadsheet too large to import: more than 3 cells hold a value"));
    EXPECT_EQ(errorWithin(4, 12),
              QStringLiteral("Spreadsheet too large to import: its texts hold more than 12 characters"));
    // The shared-string table counts as well.
    EXPECT_EQ(errorWithin(0, 13), QStringLiteral("Spreadsheet too large to import: more than 0 cells hold a value"));
    EXPECT_EQ(errorWithin(4, 3),
              QStringLiteral("Spreadsheet too large to import: its texts hold more than 3 characters"));

    // Characters count as in a QString: one beyond the Basic Multilingual
    // Plane counts twice, however it is written.
    const QByteArray wide =
        handMadeWorkbook("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&#x1F600;\xF0\x9F\x98\x80</t></is></c></row>");
    EXPECT_NO_THROW(readFirstXlsxSheet(wide, XlsxReadLimits{1, 4}));
    EXPECT_THROW(readFirstXlsxSheet(wide, XlsxReadLimits{1, 3}), XlsxReadError);
}

TEST(XlsxReaderTest, ReadsTheXmlProducersWrite)
{
    // Each sheet part holds one cell, A1, written another way.
    const std::vector<std::pair<QByteArray, const char *>> cases{
        {R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a&lt;b&gt;c&amp;d&apos;e&quot;f&#65;&#x42;&#x1F600;</t></is></c></row>)",
         "a<b>c&d'e\"fAB\U0001F600"},
        {R"(<row r="1"><c r="A1" t="inlineStr"><is><t>x<![CDATA[<y>&amp;]]>z</t></is></c></row>)", "x<y>&amp;z"},
        {"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a\r\nb\rc\nd&#13;e</t></is></c></row>", "a\nb\nc\nd\re"},
        {R"(<!-- a > b --><row r="1"><?pi x?><c r="A1"><v>1<!-- x -->2</v></c></row>)", "12"},
        {R"(<row r = '1' ><c r='A1' t = "str" ><v>x</v></c></row>)", "x"},
        {R"(<row r="&#49;"><c r="&#65;1" t="str"><v>y</v></c></row>)", "y"},
        {"<row r=\"1\">\n  <c r=\"A1\" t=\"str\"\n     s=\"1\">\n    <v>z</v>\n  </c>\n</row>", "z"},
        {R"(<row r="1"><c r="A1" t="str"><f>B1 &amp; C1</f><v>w</v></c></row>)", "w"},
        {"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>D\xC3\xA2y</t></is></c></row>", "D\u00E2y"},
    };
    for (const auto &[data, expected] : cases) {
        const XlsxSheet sheet = firstSheet(handMadeWorkbook(data));
        EXPECT_EQ(grid(sheet.rows), (QList<GridRow>{{text(expected)}})) << data.toStdString();
    }

    // Prefixed elements, a byte-order mark and an XML declaration.
    const QByteArray prefixed =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>)"
        R"(<x:row r="2"><x:c r="B2" t="s"><x:v>0</x:v></x:c></x:row></x:sheetData></x:worksheet>)";
    const XlsxSheet sheet = firstSheet(zipArchiveOf({
        {QStringLiteral("xl/workbook.xml"), workbookXml},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRelationships},
        {QStringLiteral("xl/worksheets/first.xml"), prefixed},
        {QStringLiteral("xl/strings.xml"), R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                                           "<si><t>T000.01</t></si></sst>"},
    }));
    EXPECT_EQ(grid(sheet.rows), (QList<GridRow>{{}, {none, text("T000.01")}}));
}

TEST(XlsxReaderTest, TagsAndTextsAcrossTheReadersChunksReadWhole)
{
    // A part far larger than the pieces it is inflated in, with a text longer
    // than one piece.
    const QString longText(300000, u'x');
    QByteArray data = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + longText.toLatin1() + "</t></is></c></row>";
    constexpr int rows = 12000;
    for (int row = 2; row <= rows; ++row) {
        const QByteArray number = QByteArray::number(row);
        data += "<row r=\"" + number + "\" spans=\"1:2\"><c r=\"A" + number + "\" t=\"str\"><v>T" + number +
                "</v></c><c r=\"B" + number + "\"><v>" + number + "</v></c></row>\n";
    }
    const XlsxSheet sheet = firstSheet(handMadeWorkbook(data));
    ASSERT_EQ(sheet.rows.size(), rows);
    EXPECT_EQ(sheet.rows.first().cells, (QList<SpreadsheetCell>{{0, longText}}));
    for (int row = 2; row <= rows; ++row) {
        const QString number = QString::number(row);
        ASSERT_EQ(sheet.rows[row - 1], (SpreadsheetRow{row, {{0, u'T' + number}, {1, number}}}));
    }

    // A fault deep in the part names its line.
    data += "<row r=\"12001\"><c r=\"A12001\"><v>1</v></row>";
    EXPECT_EQ(readErrorOf(handMadeWorkbook(data)),
              QStringLiteral("Damaged .xlsx workbook: xl/worksheets/first.xml, line 12000: "
                             "an end tag that does not match its start"));
}

TEST(XlsxReaderTest, ATagOrTextBeyondTheLongestIsRefused)
{
    const QByteArray data = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + QByteArray(17 * 1024 * 1024, 'x') +
                            "</t></is></c></row>";
    EXPECT_EQ(readErrorOf(handMadeWorkbook(data)),
              QStringLiteral("Spreadsheet too large to import: xl/worksheets/first.xml holds a tag or text longer "
                             "than 16777216 bytes"));
}

TEST(XlsxReaderTest, WorkbookWithoutSheetsHasNoFirstSheet)
{
    const QByteArray bytes = zipArchiveOf({
        {QStringLiteral("xl/workbook.xml"),
         R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheets/></workbook>)"},
    });
    EXPECT_FALSE(readFirstXlsxSheet(bytes).has_value());
}

TEST(XlsxReaderTest, BrokenFilesFailWithAClearText)
{
    const QString notAZip = QStringLiteral("Not an .xlsx workbook: the file is not a zip archive");
    const QString noWorkbook = QStringLiteral("Not an .xlsx workbook: the archive holds no workbook");
    const QByteArray real = fixtureBytes(QStringLiteral("spreadsheets/openpyxl_devices.xlsx"));
    const QByteArray oldExcelHeader("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + QByteArray(504, '\0'));

    EXPECT_EQ(readErrorOf(QByteArray("Device Name,Port\nT000.01,40000\n")), notAZip);
    EXPECT_EQ(readErrorOf(oldExcelHeader), notAZip);
    EXPECT_EQ(readErrorOf(real.left(real.size() / 2)), notAZip);
    EXPECT_EQ(readErrorOf(zipArchiveOf({{QStringLiteral("readme.txt"), "hello"}})), noWorkbook);

    const QString damaged = QStringLiteral("Damaged .xlsx workbook: ");
    const std::vector<std::pair<const char *, QByteArray>> brokenSheets{
        {"truncated", sheetXml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>T000.01</t></is></c></row>)").left(150)},
        {"malformed", sheetXml(R"(<row r="1"><c r="A1"><v>1</v></row>)")},
        {"missing shared string", sheetXml(R"(<row r="1"><c r="A1" t="s"><v>3</v></c></row>)")},
        {"column beyond XFD", sheetXml(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)")},
        {"row beyond the sheet", sheetXml(R"(<row r="1048577"><c><v>1</v></c></row>)")},
        {"row numbered past the last", sheetXml(R"(<row r="1048576"/><row><c><v>1</v></c></row>)")},
        {"bad reference", sheetXml(R"(<row r="1"><c r="1A"><v>1</v></c></row>)")},
        {"empty part", QByteArray()},
        {"unknown entity", sheetXml(R"(<row r="1"><c r="A1" t="str"><v>T000&nbsp;</v></c></row>)")},
        {"invalid character reference", sheetXml(R"(<row r="1"><c r="A1" t="str"><v>T000&#0;</v></c></row>)")},
        {"not UTF-8", sheetXml("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>T000\xFF</v></c></row>")},
        {"control character", sheetXml("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>T000\x01</v></c></row>")},
        {"repeated attribute", sheetXml(R"(<row r="1" r="2"><c r="A1"><v>1</v></c></row>)")},
        {"text after the root", sheetXml("") + "T000"},
        {"second root", sheetXml("") + "<other/>"},
        {"document type", "<!DOCTYPE w [<!ENTITY d \"T000\">]>" + sheetXml(R"(<row><c t="str"><v>&d;</v></c></row>)")},
        {"UTF-16", QByteArray("\xFF\xFE<\0w\0", 6)},
        {"not XML 1.0", sheetXml("").replace("version=\"1.0\"", "version=\"1.1\"")},
        {"undeclared element prefix", sheetXml(R"(<x:row r="1"><x:c r="A1" t="str"><x:v>T000</x:v></x:c></x:row>)")},
        {"undeclared attribute prefix", sheetXml(R"(<row r="1"><c r="A1" t="str" y:r="T000"><v>1</v></c></row>)")},
        {"prefix out of scope",
         sheetXml(R"(<row xmlns:x="urn:x" r="1"/><x:row r="2"><c r="A2" t="str"><v>T000</v></c></x:row>)")},
        {"\"]]>\" in a text", sheetXml(R"(<row r="1"><c r="A1" t="str"><v>T000]]></v></c></row>)")},
    };
    for (const auto &[label, sheet] : brokenSheets) {
        const QByteArray bytes = zipArchiveOf({
            {QStringLiteral("xl/workbook.xml"), workbookXml},
            {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRelationships},
            {QStringLiteral("xl/worksheets/first.xml"), sheet},
        });
        const QString error = readErrorOf(bytes);
        EXPECT_TRUE(error.startsWith(damaged + QStringLiteral("xl/worksheets/first.xml, ")))
            << label << ": " << error.toStdString();
        // Cell contents never reach the text.
        EXPECT_FALSE(error.contains(QStringLiteral("T000"))) << label;
    }

    // A part whose compressed data is damaged: the part's reader fails as
    // soon as it is opened, and lets go of the archive entry it held.
    QByteArray damagedData = zipArchiveOf({
        {QStringLiteral("xl/workbook.xml"), workbookXml},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRelationships},
        {QStringLiteral("xl/worksheets/first.xml"), sheetXml(QByteArray(4000, ' '))},
    });
    const qsizetype sheetEntry = damagedData.indexOf("xl/worksheets/first.xml");
    ASSERT_GT(sheetEntry, 0);
    for (qsizetype i = sheetEntry + 40; i < sheetEntry + 48; ++i)
        damagedData[i] = static_cast<char>(~damagedData[i]);
    EXPECT_TRUE(readErrorOf(damagedData).startsWith(damaged + QStringLiteral("xl/worksheets/first.xml, ")))
        << readErrorOf(damagedData).toStdString();

    // A part whose XML is whole but whose checksum fails is damaged too: it
    // is read to its end, where the checksum is checked.
    QByteArray wrongChecksum = zipArchiveOf({
        {QStringLiteral("xl/workbook.xml"), workbookXml},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRelationships},
        {QStringLiteral("xl/worksheets/first.xml"), sheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)") + '\n'},
    });
    // The CRC-32 field of the local header (14 bytes in) and of the central
    // directory entry (16 bytes in), before the 30 and 46 bytes of each.
    for (qsizetype name = 0; (name = wrongChecksum.indexOf("xl/worksheets/first.xml", name + 1)) > 0;) {
        const qsizetype crc = wrongChecksum.mid(name - 46, 4) == "PK\x01\x02" ? name - 46 + 16 : name - 30 + 14;
        wrongChecksum[crc] = static_cast<char>(~wrongChecksum[crc]);
    }
    EXPECT_EQ(readErrorOf(wrongChecksum), damaged + QStringLiteral("xl/worksheets/first.xml, CRC error"));

    const QByteArray withoutSheetPart = zipArchiveOf({
        {QStringLiteral("xl/workbook.xml"), workbookXml},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRelationships},
    });
    EXPECT_EQ(readErrorOf(withoutSheetPart), damaged + QStringLiteral("part xl/worksheets/first.xml is missing"));
    const QByteArray withoutRelationships = zipArchiveOf({{QStringLiteral("xl/workbook.xml"), workbookXml}});
    EXPECT_EQ(readErrorOf(withoutRelationships), damaged + QStringLiteral("the first sheet \"First\" has no part"));
}

TEST(XlsxReaderTest, CellReferencesAndNumberTexts)
{
    const std::vector<std::pair<const char *, std::optional<int>>> references{
        {"A1", 0},
        {"B7", 1},
        {"Z3", 25},
        {"AA1", 26},
        {"ab12", 27},
        {"XFD1048576", 16383},
        {"XFE1", std::nullopt},
        {"AAAA1", std::nullopt},
        {"1", std::nullopt},
        {"A1B", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[reference, column] : references)
        EXPECT_EQ(xlsxColumnOfReference(QString::fromLatin1(reference)), column) << reference;

    const std::vector<std::pair<const char *, const char *>> numbers{
        {"40000", "40000"}, {"40000.0", "40000"}, {"4E4", "40000"},   {"40000.5", "40000.5"}, {"-0", "0"},
        {"0.1", "0.1"},     {"1E+20", "1e+20"},   {"12abc", "12abc"}, {"1.5E-7", "1.5e-07"},
        {"0", "0"},         {"007", "7"},         {" 42", "42"},      {"999999999999999", "999999999999999"},
        {"1000000000000000", "1e+15"},
    };
    for (const auto &[stored, shown] : numbers)
        EXPECT_EQ(xlsxNumberText(QString::fromLatin1(stored)), QString::fromLatin1(shown)) << stored;
}

} // namespace
