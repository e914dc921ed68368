/*
 * Tests reading a device spreadsheet and importing its rows through a device sink. The helpers
 * build `SpreadsheetRow` and `DeviceSheet` values directly, so most tests skip any file.
 * `RecordingSink` logs each create or update call as text, refuses or throws on the calls it is
 * told to, and tracks how many calls were in flight at once. `import` runs `importDeviceSheetRows`
 * to completion with `runTask` and returns its counts. Other tests cover heading detection, row
 * rules, read failures, the template, progress reports, giving the event loop a turn, lifetimes
 * and the guarded sink.
 */
#include "support/SpreadsheetFiles.h"
#include "support/TaskTestHelpers.h"

#include "common/AppException.h"
#include "home/data/spreadsheet/DeviceSheet.h"
#include "home/data/spreadsheet/DeviceSheetImport.h"
#include "home/data/spreadsheet/DeviceSheetRowRules.h"
#include "home/data/spreadsheet/DeviceSheetTemplate.h"
#include "home/data/spreadsheet/GuardedKepwareDeviceSink.h"
#include "home/data/spreadsheet/XlsxReadError.h"
#include "home/data/spreadsheet/XlsxWorkbookReader.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>

#include <chrono>

namespace {

using test_support::fixtureBytes;
using test_support::runTask;
using test_support::WrittenRow;
using test_support::xlsxWrittenByLibxlsxwriter;

// A row holding `cells` from column A on; nullptr leaves a cell empty.
SpreadsheetRow row(std::initializer_list<const char *> cells, int number = 0)
{
    // Columns count from 0 for column A. A nullptr skips the append but still advances `column`,
    // so later cells keep their places: row({"Port", nullptr, "Name"}) holds cells at columns 0
    // and 2. `number` defaults to 0 when a test does not care about the sheet row.
    SpreadsheetRow result{number, {}};
    int column = 0;
    for (const char *cell : cells) {
        if (cell)
            result.cells.append(SpreadsheetCell{column, QString::fromUtf8(cell)});
        ++column;
    }
    return result;
}

// The device name is in column 0 and the port in column 1. The first field is the name column, as
// the heading cases below show with {"Port", nullptr, "DEVICE NAME"} giving {2, 0}.
const DeviceSheetColumns idThenPort{0, 1};

// A device sheet whose rows under the heading are `rows`, in order; a row
// without cells is an empty row.
DeviceSheet sheetOf(const QList<SpreadsheetRow> &rows, DeviceSheetColumns columns = idThenPort)
{
    // `rowCount` counts every row under the heading, empty ones included, but only rows with cells
    // are held. Numbers start at 2 because row 1 is the heading. For three rows with an empty
    // middle one, rowCount is 3 and the held rows are numbered 2 and 4.
    DeviceSheet sheet{columns, {}, static_cast<int>(rows.size())};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!rows[i].cells.isEmpty())
            sheet.deviceRows.append(SpreadsheetRow{static_cast<int>(i) + 2, rows[i].cells});
    }
    return sheet;
}

// A sink that records every call, answers as told and takes a moment for
// each, like the core service.
class RecordingSink : public KepwareDeviceSink
{
public:
    // Each call is logged as "create <id> <port>", so tests can compare the whole call sequence as
    // a string list.
    QCoro::Task<bool> createKepwareDevice(QString deviceId, int port) override
    {
        return answer(QStringLiteral("create %1 %2").arg(deviceId).arg(port));
    }
    QCoro::Task<bool> updateKepwareDevicePort(QString deviceId, int port) override
    {
        return answer(QStringLiteral("update %1 %2").arg(deviceId).arg(port));
    }

    QStringList calls;
    // A call listed here is logged and awaited, then answered false.
    QStringList refused;  // calls answered false
    // A call listed here is logged and awaited, then throws instead of answering.
    QStringList throwing; // calls that throw
    // The highest number of calls that overlapped. The import tests expect 1, meaning each call
    // finished before the next began.
    int mostAtOnce = 0;

private:
    // The call is logged and counted before the 1 ms sleep, so calls started without awaiting the
    // previous one would overlap and raise `mostAtOnce`. `m_running` is decremented before the
    // throw as well, so a throwing call still leaves the count balanced.
    QCoro::Task<bool> answer(QString call)
    {
        calls.append(call);
        mostAtOnce = std::max(mostAtOnce, ++m_running);
        const std::chrono::milliseconds moment(1);
        co_await QCoro::sleepFor(moment);
        --m_running;
        if (throwing.contains(call))
            throw std::runtime_error("core service gone");
        co_return !refused.contains(call);
    }

    int m_running = 0;
};

// Arguments are in the order created, updated, ignored, failed.
DeviceImportCounts counts(int created, int updated, int ignored, int failed)
{
    return DeviceImportCounts{created, updated, ignored, failed};
}

DeviceImportCounts import(const std::shared_ptr<RecordingSink> &sink, QList<SpreadsheetRow> rows,
                          QList<KepwareDevice> known = {}, DeviceSheetColumns columns = idThenPort)
{
    return runTask(importDeviceSheetRows(sink, sheetOf(rows, columns), std::move(known)));
}

// Headings are trimmed and matched case-insensitively, in any column. When a heading repeats, the
// later column wins: {"device name", "port", "Note", "PORT", "Device name"} gives {4, 3}. A
// missing heading, or "DeviceName" without the space, gives no columns.
TEST(DeviceSheetColumnsTest, HeadingsMatchInAnyCaseAndColumn)
{
    const std::vector<std::pair<SpreadsheetRow, std::optional<DeviceSheetColumns>>> cases{
        {row({"Device Name", "Port"}), DeviceSheetColumns{0, 1}},
        {row({"Port", nullptr, "  DEVICE NAME "}), DeviceSheetColumns{2, 0}},
        {row({"device name", "port", "Note", "PORT", "Device name"}), DeviceSheetColumns{4, 3}},
        {row({"Device Name"}), std::nullopt},
        {row({"DeviceName", "Port"}), std::nullopt},
        {row({}), std::nullopt},
    };
    for (const auto &[headings, expected] : cases)
        EXPECT_EQ(findDeviceSheetColumns(headings), expected);
}

// An id passes as text, one dot and exactly two ASCII digits from 01 to 20; the third field is
// that number. Names may hold non-ASCII letters, as "Dây.02" shows. A port must be a whole number
// from 1 to 65535, with an optional leading '+'; both cells are trimmed first.
TEST(DeviceSheetRowRulesTest, OnlyWellFormedIdsWithDevicePortsPass)
{
    const std::vector<std::pair<SpreadsheetRow, std::optional<DeviceSheetEntry>>> cases{
        {row({"T000.07", "40000"}), DeviceSheetEntry{QStringLiteral("T000.07"), 40000, 7}},
        {row({"  T000.20 ", " 1 "}), DeviceSheetEntry{QStringLiteral("T000.20"), 1, 20}},
        {row({"A.01", "65535"}), DeviceSheetEntry{QStringLiteral("A.01"), 65535, 1}},
        {row({"Dây.02", "+502"}), DeviceSheetEntry{QStringLiteral("Dây.02"), 502, 2}},
        {row({"T000.00", "40000"}), std::nullopt},
        {row({"T000.21", "40000"}), std::nullopt},
        {row({"T0000000001.01", "40000"}), std::nullopt},
        {row({"T000.7", "40000"}), std::nullopt},
        {row({"A.B.01", "40000"}), std::nullopt},
        {row({"T000.0\u0663", "40000"}), std::nullopt},                                       // a digit, but not 0-9
        {row({"T000.07\n", "40000"}), DeviceSheetEntry{QStringLiteral("T000.07"), 40000, 7}}, // texts are trimmed
        {row({"T000.07", "40000.5"}), std::nullopt},
        {row({"T000.07", "40000 kW"}), std::nullopt},
        {row({"T000.07", "0"}), std::nullopt},
        {row({"T000.07", "65536"}), std::nullopt},
        {row({"T000.07", "-1"}), std::nullopt},
        {row({"T000.07", "99999999999999999999"}), std::nullopt},
        {row({"T000.07", "TRUE"}), std::nullopt},
        {row({"T000.07"}), std::nullopt},
        {row({nullptr, "40000"}), std::nullopt},
        {row({}), std::nullopt},
    };
    for (const auto &[cells, expected] : cases)
        EXPECT_EQ(readDeviceSheetRow(cells, idThenPort), expected) << trimmedCellText(cells, 0).toStdString();
}

TEST(DeviceSheetTest, NothingToImportFailsWithTheScreensTexts)
{
    // An empty QString is returned when no `TextFailure` is thrown, so such a case fails each
    // comparison with a message.
    const auto failureOf = [](const QByteArray &bytes) {
        try {
            readDeviceSheet(bytes);
        } catch (const TextFailure &failure) {
            return failure.text();
        }
        return QString();
    };
    EXPECT_EQ(failureOf(QByteArray()), QStringLiteral("Cannot read selected file"));
    // A workbook with no rows at all counts as empty. Headings without an exact "Port" report both
    // required columns.
    EXPECT_EQ(failureOf(xlsxWrittenByLibxlsxwriter({})), QStringLiteral("Excel file is empty"));
    EXPECT_EQ(failureOf(xlsxWrittenByLibxlsxwriter({{QStringLiteral("Device Name"), QStringLiteral("Ports")}})),
              QStringLiteral("Missing required columns: Device Name, Port"));
    // A zip whose workbook lists no sheets, to reach the "no worksheets" text.
    const QByteArray noSheets = test_support::zipArchiveOf({
        {QStringLiteral("xl/workbook.xml"),
         R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheets/></workbook>)"},
    });
    EXPECT_EQ(failureOf(noSheets), QStringLiteral("Excel file has no worksheets"));
    // Bytes that are not a workbook throw `XlsxReadError`, not `TextFailure`.
    EXPECT_THROW(readDeviceSheet(QByteArray("not a workbook")), XlsxReadError);

    // In this fixture, Device Name is in column C and Port in column A. Seven rows sit under the
    // heading and one is empty, so six are held, the first being sheet row 2.
    const DeviceSheet sheet = readDeviceSheet(fixtureBytes(QStringLiteral("spreadsheets/openpyxl_devices.xlsx")));
    EXPECT_EQ(sheet.columns, (DeviceSheetColumns{2, 0}));
    EXPECT_EQ(sheet.rowCount, 7);
    EXPECT_EQ(sheet.deviceRows.size(), 6); // one of them empty
    EXPECT_EQ(sheet.deviceRows.first().number, 2);
}

TEST(DeviceSheetTest, EmptyRowsAreCountedWithoutBeingHeld)
{
    // Two devices, the second in the last row the format allows.
    const QByteArray bytes = test_support::zipArchiveOf({
        {QStringLiteral("xl/workbook.xml"),
         R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
            xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
            <sheets><sheet name="Devices" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
            <Relationship Id="rId1" Target="sheet.xml"
              Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet"/></Relationships>)"},
        {QStringLiteral("xl/sheet.xml"),
         R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
            <row r="1"><c r="A1" t="inlineStr"><is><t>Device Name</t></is></c><c r="B1" t="inlineStr"><is><t>Port</t></is></c></row>
            <row r="2"><c r="A2" t="inlineStr"><is><t>T000.01</t></is></c><c r="B2"><v>40001</v></c></row>
            <row r="1048576"><c r="A1048576" t="inlineStr"><is><t>T000.02</t></is></c><c r="B1048576"><v>40002</v></c></row>
            </sheetData></worksheet>)"},
    });
    const DeviceSheet sheet = readDeviceSheet(bytes);
    // Rows 2 through 1048576 lie under the heading: 1048576 - 1 = 1048575. Only the two rows with
    // cells are held.
    EXPECT_EQ(sheet.rowCount, 1048575);
    EXPECT_EQ(sheet.deviceRows.size(), 2);

    QList<std::pair<int, int>> reports;
    const auto sink = std::make_shared<RecordingSink>();
    const DeviceImportCounts result = runTask(
        importDeviceSheetRows(sink, sheet, {}, [&reports](int done, int total) { reports.append({done, total}); }));
    // The rows not held still count as ignored: 1048575 - 2 = 1048573.
    EXPECT_EQ(result, counts(2, 0, 1048573, 0));
    // One report comes at the start and one after row 2. The gap of empty rows is passed over with
    // the last row, so the third report is the total.
    EXPECT_EQ(reports, (QList<std::pair<int, int>>{{0, 1048575}, {1, 1048575}, {1048575, 1048575}}));
}

TEST(DeviceSheetTemplateTest, TemplateHoldsTheTwoHeadingsOnly)
{
    const std::optional<XlsxSheet> sheet = readFirstXlsxSheet(deviceSheetTemplateBytes());
    ASSERT_TRUE(sheet.has_value());
    // The template holds a single row, numbered 1, with the two headings.
    EXPECT_EQ(sheet->name, QStringLiteral("Sheet1"));
    EXPECT_EQ(sheet->rows, QList<SpreadsheetRow>{row({"Device Name", "Port"}, 1)});

    // ".xlsx" is added unless the path already ends in it, in any case. ".xls" is not kept as an
    // ending, so "old.xls" becomes "old.xls.xlsx".
    EXPECT_EQ(deviceSheetTemplateSavePath(QStringLiteral("/tmp/devices")), QStringLiteral("/tmp/devices.xlsx"));
    EXPECT_EQ(deviceSheetTemplateSavePath(QStringLiteral(R"(C:\TEMPLATE.XLSX)")),
              QStringLiteral(R"(C:\TEMPLATE.XLSX)"));
    EXPECT_EQ(deviceSheetTemplateSavePath(QStringLiteral("old.xls")), QStringLiteral("old.xls.xlsx"));
}

TEST(DeviceSheetImportTest, NewDeviceIsCreatedOnceAndThenIgnored)
{
    const auto sink = std::make_shared<RecordingSink>();
    EXPECT_EQ(import(sink, {row({"T000.07", "40000"})}), counts(1, 0, 0, 0));
    EXPECT_EQ(sink->calls, QStringList{QStringLiteral("create T000.07 40000")});

    // The second import finds the device the core service now reports.
    const QList<KepwareDevice> known{KepwareDevice{QStringLiteral("T000.07"), 7, 40000}};
    EXPECT_EQ(import(sink, {row({"T000.07", "40000"})}, known), counts(0, 0, 1, 0));
    EXPECT_EQ(sink->calls.size(), 1);
}

TEST(DeviceSheetImportTest, RowsTheRulesRejectAreIgnoredWithoutCalls)
{
    const auto sink = std::make_shared<RecordingSink>();
    // Out-of-range numbers, a long prefix, a fractional port, an empty row and a row without a
    // port are all counted as ignored, and none reaches the sink.
    const DeviceImportCounts result =
        import(sink, {row({"T000.00", "40000"}), row({"T000.21", "40000"}), row({"T0000000001.01", "40000"}),
                      row({"T000.01", "40000.5"}), row({}), row({"T000.01"})});
    EXPECT_EQ(result, counts(0, 0, 6, 0));
    EXPECT_TRUE(sink->calls.isEmpty());
}

TEST(DeviceSheetImportTest, RepeatedIdIsCreatedThenIgnoredOrUpdated)
{
    const auto sink = std::make_shared<RecordingSink>();
    // Within one import, a created or updated device counts as known. A repeat on the same port is
    // ignored, and a repeat on a new port is an update.
    const DeviceImportCounts result = import(sink, {row({"T000.01", "40000"}), row({"T000.01", "40000"}),
                                                    row({"T000.01", "40001"}), row({"T000.01", "40001"})});
    EXPECT_EQ(result, counts(1, 1, 2, 0));
    EXPECT_EQ(sink->calls,
              (QStringList{QStringLiteral("create T000.01 40000"), QStringLiteral("update T000.01 40001")}));
}

TEST(DeviceSheetImportTest, KnownDevicesAreMatchedByExactId)
{
    const auto sink = std::make_shared<RecordingSink>();
    const QList<KepwareDevice> known{KepwareDevice{QStringLiteral("T000.02"), 2, 40000},
                                     KepwareDevice{QStringLiteral("T000.03"), 3, 40000}};
    // Ids match case-sensitively. "t000.03" is not "T000.03", so it is created. "T000.02" on a new
    // port is updated, and "T000.03" on its known port is ignored.
    const DeviceImportCounts result =
        import(sink, {row({"T000.02", "40002"}), row({"t000.03", "40000"}), row({"T000.03", "40000"})}, known);
    EXPECT_EQ(result, counts(1, 1, 1, 0));
    EXPECT_EQ(sink->calls,
              (QStringList{QStringLiteral("update T000.02 40002"), QStringLiteral("create t000.03 40000")}));
}

TEST(DeviceSheetImportTest, RefusalsCountAsFailedAndTheImportGoesOn)
{
    const auto sink = std::make_shared<RecordingSink>();
    sink->refused = {QStringLiteral("create T000.01 40000"), QStringLiteral("update T000.02 40003")};
    sink->throwing = {QStringLiteral("create T000.04 40000")};
    const QList<KepwareDevice> known{KepwareDevice{QStringLiteral("T000.02"), 2, 40000}};
    // Trace: T000.01 create is refused (failed 1). T000.01 stays unknown, so its next row creates
    // it (created 1). The T000.02 update is refused (failed 2), so its next row still matches the
    // known port 40000 (ignored 1). The T000.04 create throws (failed 3). T000.05 is created
    // (created 2).
    const DeviceImportCounts result =
        import(sink,
               {row({"T000.01", "40000"}), row({"T000.01", "40001"}), row({"T000.02", "40003"}),
                row({"T000.02", "40000"}), row({"T000.04", "40000"}), row({"T000.05", "40000"})},
               known);
    // The refused create leaves T000.01 unknown, so its next row creates it.
    EXPECT_EQ(result, counts(2, 0, 1, 3));
    EXPECT_EQ(sink->calls, (QStringList{QStringLiteral("create T000.01 40000"), QStringLiteral("create T000.01 40001"),
                                        QStringLiteral("update T000.02 40003"), QStringLiteral("create T000.04 40000"),
                                        QStringLiteral("create T000.05 40000")}));
    // The calls never overlapped; each was awaited before the next row.
    EXPECT_EQ(sink->mostAtOnce, 1);
    EXPECT_TRUE(result.hasFailures());
}

TEST(DeviceSheetImportTest, OnlyHeadingRowGivesAllCountsZero)
{
    const auto sink = std::make_shared<RecordingSink>();
    const DeviceImportCounts result = import(sink, {});
    EXPECT_EQ(result, counts(0, 0, 0, 0));
    // Each count is shown even when zero, in the order created, updated, ignored, failed.
    EXPECT_EQ(result.summaryText(), QStringLiteral("Created 0. Updated 0 port(s). Ignored 0. Failed 0."));
    EXPECT_FALSE(result.hasFailures());
    EXPECT_EQ(counts(3, 2, 1, 4).summaryText(), QStringLiteral("Created 3. Updated 2 port(s). Ignored 1. Failed 4."));
}

TEST(DeviceSheetImportTest, ReportsProgressAfterEveryRowWithAValue)
{
    QList<std::pair<int, int>> reports;
    const auto sink = std::make_shared<RecordingSink>();
    const DeviceImportCounts result =
        runTask(importDeviceSheetRows(sink, sheetOf({row({"T000.01", "1"}), row({}), row({"A.02", "2"})}), {},
                                      [&reports](int done, int total) { reports.append({done, total}); }));
    // The empty row is passed over with the next one, and counted.
    EXPECT_EQ(reports, (QList<std::pair<int, int>>{{0, 3}, {1, 3}, {3, 3}}));
    EXPECT_EQ(result, counts(2, 0, 1, 0));
}

TEST(DeviceSheetImportTest, ALongRunOfRowsWithoutCallsLetsTheEventLoopRun)
{
    // Every row names a known device on its own port: nothing to wait for.
    constexpr int rows = 100000;
    QList<SpreadsheetRow> sheetRows;
    QList<KepwareDevice> known;
    for (int i = 0; i < rows; ++i) {
        // The prefix is i / 20 padded to five digits and the suffix is i % 20 + 1 padded to two,
        // so it stays in 01..20. For i = 21 the id is "T00001.02". The known device's number and
        // port match, so each row is ignored.
        const QByteArray id = QStringLiteral("T%1.%2").arg(i / 20, 5, 10, QChar(u'0')).arg(i % 20 + 1, 2, 10, QChar(u'0')).toUtf8();
        sheetRows.append(row({id.constData(), "40000"}));
        known.append(KepwareDevice{QString::fromUtf8(id), i % 20 + 1, 40000});
    }
    int rowsDone = 0;
    std::optional<int> rowsDoneAtTurn;
    // A zero-delay timer fires only once the event loop gets a turn. It records how many rows the
    // progress callback had reported by then.
    QTimer::singleShot(0, [&] { rowsDoneAtTurn = rowsDone; });

    const DeviceImportCounts result =
        runTask(importDeviceSheetRows(std::make_shared<RecordingSink>(), sheetOf(sheetRows), known,
                                      [&rowsDone](int done, int) { rowsDone = done; }));

    EXPECT_EQ(result, counts(0, 0, rows, 0));
    ASSERT_TRUE(rowsDoneAtTurn.has_value());
    // Fewer rows than the total means the loop ran before the import ended.
    EXPECT_LT(*rowsDoneAtTurn, rows) << "the event loop ran only after the last row";
}

TEST(DeviceSheetImportTest, ImportOutlivesWhatItsCallerHeld)
{
    // The task is started inside the block, and the sink and sheet are destroyed before it is
    // resumed. The expected two creates show the task keeps what it needs.
    std::optional<QCoro::Task<DeviceImportCounts>> running;
    {
        // Everything the caller built goes away while the first call waits.
        auto sink = std::make_shared<RecordingSink>();
        DeviceSheet sheet = sheetOf({row({"T000.01", "1"}), row({"T000.02", "2"})});
        running.emplace(importDeviceSheetRows(sink, std::move(sheet), {}));
    }
    const DeviceImportCounts result = runTask(std::move(*running));
    EXPECT_EQ(result, counts(2, 0, 0, 0));
}

// A state holder with the core-service operations, as the screen passes it.
class FakeCoreHolder : public QObject
{
public:
    QCoro::Task<bool> createKepwareDevice(QString deviceId, int port, bool silent)
    {
        calls.append(QStringLiteral("create %1 %2 silent=%3").arg(deviceId).arg(port).arg(flag(silent)));
        co_return true;
    }
    QCoro::Task<bool> updateKepwareDevicePort(QString deviceId, int port, bool silent)
    {
        calls.append(QStringLiteral("update %1 %2 silent=%3").arg(deviceId).arg(port).arg(flag(silent)));
        co_return false;
    }

    QStringList calls;

private:
    static QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
};

TEST(GuardedKepwareDeviceSinkTest, CallsTheHolderSilentlyWhileItExists)
{
    auto holder = std::make_unique<FakeCoreHolder>();
    // The sink holds a plain pointer to the holder; the second half deletes the holder while the
    // sink lives on.
    const auto sink = std::make_shared<GuardedKepwareDeviceSink<FakeCoreHolder>>(holder.get());
    const QList<KepwareDevice> known{KepwareDevice{QStringLiteral("T000.02"), 2, 1}};
    const DeviceSheet sheet = sheetOf({row({"T000.01", "40000"}), row({"T000.02", "40000"})});
    // T000.01 is created. T000.02 is known on port 1, so its 40000 row is an update, which the
    // holder answers false: one failure.
    EXPECT_EQ(runTask(importDeviceSheetRows(sink, sheet, known)), counts(1, 0, 0, 1));
    EXPECT_EQ(holder->calls, (QStringList{QStringLiteral("create T000.01 40000 silent=true"),
                                          QStringLiteral("update T000.02 40000 silent=true")}));

    holder.reset();
    // With the holder gone, each call counts as failed. The sheet is imported afresh, so T000.01
    // is a create again.
    EXPECT_EQ(runTask(importDeviceSheetRows(sink, sheet, known)), counts(0, 0, 0, 2));
}

TEST(DeviceSheetImportTest, ImportsTheSheetsOfOtherProducers)
{
    const auto importFixture = [](const QString &fixture) {
        return runTask(
            importDeviceSheetRows(std::make_shared<RecordingSink>(), readDeviceSheet(fixtureBytes(fixture)), {}));
    };
    // T000.07 and T000.10 are created, T000.07 is then moved to 40005; the
    // fraction, the boolean, the empty row and the row without id are ignored.
    EXPECT_EQ(importFixture(QStringLiteral("spreadsheets/openpyxl_devices.xlsx")), counts(2, 1, 4, 0));
    // T000.07, T000.08 and LINE.01 are created; the empty row, the fraction,
    // the boolean and the port with a unit are ignored.
    EXPECT_EQ(importFixture(QStringLiteral("spreadsheets/libreoffice_devices.xlsx")), counts(3, 0, 4, 0));

    // Columns are reordered, with a Note column. The port is given once as a number and once as
    // text, and both are accepted.
    const QList<WrittenRow> written{
        {QStringLiteral("Note"), QStringLiteral("Port"), QStringLiteral("Device Name")},
        {std::monostate{}, 40000.0, QStringLiteral("T000.01")},
        {QStringLiteral("x"), QStringLiteral("40001"), QStringLiteral("T000.02")},
    };
    const auto sink = std::make_shared<RecordingSink>();
    EXPECT_EQ(runTask(importDeviceSheetRows(sink, readDeviceSheet(xlsxWrittenByLibxlsxwriter(written, true)), {})),
              counts(2, 0, 0, 0));
    EXPECT_EQ(sink->calls,
              (QStringList{QStringLiteral("create T000.01 40000"), QStringLiteral("create T000.02 40001")}));
}

} // namespace
