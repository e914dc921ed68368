/*
 * Drives KepwareFileFlows end to end against the test core service: project export and port sync,
 * spreadsheet import with and without a preview, undo of the last import, and template download.
 * ScriptedQuestions answers every chooser and confirmation from fields set by each test, and
 * records what it was asked and shown. The fixture records each state the flows pass through as
 * text and each rowProgress signal as "done/total". A test queues answers, runs a flow to its end
 * with runTask, then checks the outcome, the states, the devices the core service holds, the
 * requests it got and the operation log.
 */
#include "home/logic/kepware/KepwareFileFlows.h"

#include "home/logic/FileQuestions.h"
#include "home/logic/shell/RunningWork.h"
#include "home/logic/tamso_core/TamsoCoreCubit.h"
#include "support/CoreServiceTestFixture.h"
#include "support/HeldBackFile.h"
#include "support/SpreadsheetFiles.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>
#include <functional>

// gtest uses this to print an outcome in a failure message: the kind as its number, the text in
// quotes, and a mark when devices changed.
void PrintTo(const KepwareFileOutcome &outcome, std::ostream *out)
{
    *out << int(outcome.kind) << " \"" << outcome.text.toStdString() << "\""
         << (outcome.devicesChanged ? " (devices changed)" : "");
}

namespace {

using test_support::HeldBackFile;
using test_support::runTask;
using test_support::WrittenRow;
using test_support::xlsxWrittenByLibxlsxwriter;
using Json = nlohmann::ordered_json;

// Answers a flow's file questions from a queue (nothing = cancel) and
// records them; `leaveOnAnswer` makes the operator leave as the chooser
// closes.
class ScriptedQuestions final : public FileQuestions
{
public:
    QCoro::Task<std::optional<QString>> chooseFileToSave(QString title, QString, QString) override
    {
        // The "save: " prefix lets a test check which kind of chooser was opened and in what
        // order.
        return answer(QStringLiteral("save: ") + title);
    }
    QCoro::Task<std::optional<QString>> chooseFileToOpen(QString title, QString) override
    {
        return answer(QStringLiteral("open: ") + title);
    }
    // The flows read this after a chooser closes; answer() clears it when leaveOnAnswer is set,
    // which models the operator leaving.
    bool isStillAsking() const override { return stillAsking; }

    bool previewsImports() const override { return previews; }
    // Records each plan, then runs whilePlanShown before answering, so a test can change the core
    // service's devices between the preview and the import.
    QCoro::Task<bool> confirmImportPlan(DeviceImportPlan plan) override
    {
        plansShown.append(plan);
        if (whilePlanShown)
            whilePlanShown();
        co_return confirmPlan;
    }
    QCoro::Task<bool> confirmImportUndo(ImportUndoQuestion question) override
    {
        // Records the question and answers with whatever confirmUndo holds at that moment.
        undosShown.append(question);
        co_return confirmUndo;
    }

    // Consumed front first, one per chooser; an empty queue answers nullopt, the same as
    // cancelling.
    std::deque<std::optional<QString>> answers;
    QStringList asked;
    bool stillAsking = true;
    bool leaveOnAnswer = false;
    // Imports show their plan; the operator answers `confirmPlan` after
    // `whilePlanShown` (something that happens while they read).
    bool previews = false;
    bool confirmPlan = true;
    std::function<void()> whilePlanShown;
    QList<DeviceImportPlan> plansShown;
    bool confirmUndo = true;
    QList<ImportUndoQuestion> undosShown;

private:
    // Records the question, then takes the next queued answer, or nullopt if none is queued. When
    // leaveOnAnswer is set it also clears stillAsking, so the flow sees the operator gone just as
    // the chooser closes.
    QCoro::Task<std::optional<QString>> answer(QString question)
    {
        asked.append(question);
        std::optional<QString> next;
        if (!answers.empty()) {
            next = answers.front();
            answers.pop_front();
        }
        if (leaveOnAnswer)
            stillAsking = false;
        co_return next;
    }
};

class KepwareFileFlowsTest : public test_support::CoreServiceTestFixture
{
protected:
    void SetUp() override
    {
        CoreServiceTestFixture::SetUp();
        signIn();
        QObject::connect(&flows, &StateHolderBase::stateChanged, [this] {
            // Each state is stored as its toString text, so tests compare whole sequences built
            // from working(...) and kIdle.
            states.append(std::visit([](const auto &state) { return state.toString(); }, flows.state()));
        });
        QObject::connect(&flows, &KepwareFileFlows::rowProgress,
                         [this](int done, int total) { progress.append(QStringLiteral("%1/%2").arg(done).arg(total)); });
    }

    // Replaces the core service's devices. orderNumber is the 1-based index, so {{"T000.01",
    // 40001}} gives T000.01 the order number 1 and port 40001.
    void setDevices(const QList<std::pair<QString, int>> &devicesAndPorts)
    {
        Json devices = Json::array();
        for (qsizetype i = 0; i < devicesAndPorts.size(); ++i)
            devices.push_back({{"deviceId", devicesAndPorts[i].first.toStdString()},
                               {"orderNumber", static_cast<int>(i) + 1},
                               {"port", devicesAndPorts[i].second}});
        core.control({{"devices", devices}});
    }

    // The core service's devices as "id:port", in its order.
    QStringList heldDevices()
    {
        QStringList held;
        const Json state = core.state();
        // Reads the devices in the order the core service keeps them, so comparisons also check
        // that order.
        for (const Json &device : state["devices"])
            held.append(QStringLiteral("%1:%2").arg(QString::fromStdString(device["deviceId"].get<std::string>()))
                            .arg(device["port"].get<int>()));
        return held;
    }

    QString pathOf(const QString &name) const { return files.filePath(name); }

    // A file that cannot be opened reads as empty, so tests check for a missing or unwritten file
    // with isEmpty.
    static QByteArray contentOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        // QSaveFile only puts the file in place on commit(), so a flow never sees a half-written
        // file.
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        ASSERT_TRUE(file.commit());
    }

    std::optional<KepwareFileOutcome> run(QCoro::Task<std::optional<KepwareFileOutcome>> flow)
    {
        return runTask(std::move(flow));
    }

    // The program's bindings with the running work followed.
    AppBindings flowBindings()
    {
        // Points the bindings at the fixture's RunningWork, so the stop-at-exit test can see and
        // stop an import that is still running.
        AppBindings withWork = bindings();
        withWork.runningWork = &runningWork;
        return withWork;
    }

    // Members are built in the order they are declared, so runningWork, cubit and questions must
    // come before flows, which is given pointers to them.
    RunningWork runningWork;
    TamsoCoreCubit cubit{bindings()};
    ScriptedQuestions questions;
    KepwareFileFlows flows{&cubit, &questions, flowBindings()};
    // Holds every file the tests choose; it is removed together with the fixture.
    QTemporaryDir files;
    QStringList states;
    QStringList progress;
};

const QString kIdle = QStringLiteral("KepwareFilesIdle()");

// The expected text of a working state with this title, and whether rows are being sent.
QString working(const QString &title, bool importingRows = false)
{
    return KepwareFilesWorking{title, importingRows}.toString();
}

TEST_F(KepwareFileFlowsTest, ExportWritesTheProjectUnderTheChosenNameAndSyncWritesItsCopyBeside)
{
    setDevices({{QStringLiteral("T000.01"), 40001}, {QStringLiteral("T000.02"), 40002}});
    // The answer has no extension; the outcome text shows that the flow saves it as plant.json.
    questions.answers.push_back(pathOf(QStringLiteral("plant")));

    const std::optional<KepwareFileOutcome> exported = run(flows.exportProject({}));

    const QString project = pathOf(QStringLiteral("plant.json"));
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->kind, KepwareFileOutcome::Kind::Success);
    // Only the start of the text is checked: the native path and the channel and device counts.
    EXPECT_TRUE(exported->text.startsWith(QStringLiteral("Saved %1. 1 channel(s), 2 device(s), ")
                                              .arg(QDir::toNativeSeparators(project))))
        << exported->text.toStdString();
    // Export goes through two working states, exporting and then saving, each followed by idle.
    EXPECT_EQ(states, (QStringList{working(QStringLiteral("Exporting Kepware configuration...")), kIdle,
                                   working(QStringLiteral("Saving Kepware configuration...")), kIdle}));
    const QByteArray original = contentOf(project);
    ASSERT_FALSE(original.isEmpty());

    // T000.02 moves from 40002 to 40102, so the sync finds one port to update and one unchanged.
    setDevices({{QStringLiteral("T000.01"), 40001}, {QStringLiteral("T000.02"), 40102}});
    questions.answers.push_back(project);
    const std::optional<KepwareFileOutcome> synced = run(flows.syncPorts({}));

    ASSERT_TRUE(synced);
    EXPECT_EQ(synced->kind, KepwareFileOutcome::Kind::Success);
    EXPECT_TRUE(synced->text.endsWith(QStringLiteral(". Updated 1, unchanged 1, unmatched 0."))) << synced->text.toStdString();
    // The chosen project stays byte for byte as exported; the new port goes only into the copy
    // whose name ends in _ports_synced.
    EXPECT_EQ(contentOf(project), original);
    EXPECT_TRUE(contentOf(pathOf(QStringLiteral("plant_ports_synced.json"))).contains("40102"));
    EXPECT_EQ(questions.asked, (QStringList{QStringLiteral("save: Save Kepware configuration"),
                                            QStringLiteral("open: Open Kepware configuration")}));    // Both outcomes are in the operation log too.
    EXPECT_TRUE(logLines().contains(exported->text + QLatin1Char('\n')));
    EXPECT_TRUE(logLines().contains(synced->text + QLatin1Char('\n')));
}

TEST_F(KepwareFileFlowsTest, ImportCreatesAndChangesDevicesAndReportsEveryRow)
{
    // T000.01 already exists at 40001, so the sheet's 40011 is an update and T000.02 is a create,
    // giving "Created 1. Updated 1".
    setDevices({{QStringLiteral("T000.01"), 40001}});
    const QString sheet = pathOf(QStringLiteral("devices.xlsx"));
    writeFile(sheet, xlsxWrittenByLibxlsxwriter({
                         WrittenRow{QStringLiteral("Device Name"), QStringLiteral("Port")},
                         WrittenRow{QStringLiteral("T000.01"), 40011.0},
                         WrittenRow{QStringLiteral("T000.02"), 40002.0},
                     }));
    questions.answers.push_back(sheet);

    const std::optional<KepwareFileOutcome> imported = run(flows.importSpreadsheet({}));

    ASSERT_TRUE(imported);
    EXPECT_EQ(*imported, (KepwareFileOutcome{KepwareFileOutcome::Kind::Success,
                                             QStringLiteral("Created 1. Updated 1 port(s). Ignored 0. Failed 0."), true}));
    EXPECT_EQ(heldDevices(), (QStringList{QStringLiteral("T000.01:40011"), QStringLiteral("T000.02:40002")}));
    // Progress starts at 0 of the two data rows and ends at 2 of 2.
    EXPECT_EQ(progress.first(), QStringLiteral("0/2"));
    EXPECT_EQ(progress.last(), QStringLiteral("2/2"));
    // The import reads the sheet, then works, then works with importingRows true while rows are
    // sent, then goes idle.
    EXPECT_EQ(states, (QStringList{working(QStringLiteral("Reading devices.xlsx...")),
                                   working(QStringLiteral("Importing devices...")),
                                   working(QStringLiteral("Importing devices..."), true), kIdle}));
}

TEST_F(KepwareFileFlowsTest, EachFailureEndsInItsNoticeAndLeavesNoWorkShown)
{
    const QString notJson = pathOf(QStringLiteral("broken.json"));
    writeFile(notJson, "{\"project\": ");
    const QString notASheet = pathOf(QStringLiteral("broken.xlsx"));
    writeFile(notASheet, "not a workbook");
    // The folder is never created, so writing into it fails.
    const QString missingFolder = pathOf(QStringLiteral("missing/plant.json"));
    using Flow = std::function<QCoro::Task<std::optional<KepwareFileOutcome>>(KepwareFileFlows &)>;
    const Flow exporting = [](KepwareFileFlows &f) { return f.exportProject({}); };
    const Flow syncing = [](KepwareFileFlows &f) { return f.syncPorts({}); };
    const Flow importing = [](KepwareFileFlows &f) { return f.importSpreadsheet({}); };
    const Flow templating = [](KepwareFileFlows &f) { return f.downloadTemplate(); };
    // Each case gives whether the core service holds a device, the chooser's answer, the flow, the
    // expected kind and the start of the text. An empty textStart matches any text, and the
    // isEmpty check below still requires some.
    const struct
    {
        const char *name;
        bool withDevices;
        std::optional<QString> answer;
        Flow flow;
        KepwareFileOutcome::Kind kind;
        QString textStart;
    } cases[] = {
        {"export without devices", false, std::nullopt, exporting, KepwareFileOutcome::Kind::Warning,
         QStringLiteral("No devices to export")},
        {"export into a missing folder", true, missingFolder, exporting, KepwareFileOutcome::Kind::Failure,
         QStringLiteral("Cannot write %1: ").arg(QDir::toNativeSeparators(missingFolder))},
        {"template into a missing folder", true, pathOf(QStringLiteral("missing/t.xlsx")), templating,
         KepwareFileOutcome::Kind::Failure, QStringLiteral("Cannot write ")},
        {"sync of a missing file", true, pathOf(QStringLiteral("nowhere.json")), syncing,
         KepwareFileOutcome::Kind::Failure, QStringLiteral("Cannot read selected file")},
        {"sync of an empty choice", true, QString(), syncing, KepwareFileOutcome::Kind::Failure,
         QStringLiteral("Cannot read selected file")},
        {"sync of a broken project", true, notJson, syncing, KepwareFileOutcome::Kind::Failure,
         QStringLiteral("Invalid Kepware JSON file: ")},
        {"import of a file that is no workbook", true, notASheet, importing, KepwareFileOutcome::Kind::Failure,
         QString()},
    };
    for (const auto &testCase : cases) {
        // Devices are set again for each case, so only the first case sees none.
        setDevices(testCase.withDevices ? QList<std::pair<QString, int>>{{QStringLiteral("T000.01"), 40001}}
                                        : QList<std::pair<QString, int>>{});
        // Exactly one answer is queued, so any second chooser in a case would be cancelled.
        questions.answers = {testCase.answer};
        states.clear();

        const std::optional<KepwareFileOutcome> outcome = run(testCase.flow(flows));

        ASSERT_TRUE(outcome) << testCase.name;
        EXPECT_EQ(outcome->kind, testCase.kind) << testCase.name;
        EXPECT_TRUE(outcome->text.startsWith(testCase.textStart)) << testCase.name << ": " << outcome->text.toStdString();
        EXPECT_FALSE(outcome->text.isEmpty()) << testCase.name;
        // No failure may report that devices changed, and the check on the held devices after the
        // loop confirms that none did.
        EXPECT_FALSE(outcome->devicesChanged) << testCase.name;
        EXPECT_TRUE(flows.is<KepwareFilesIdle>()) << testCase.name;
    }
    EXPECT_EQ(heldDevices(), QStringList{QStringLiteral("T000.01:40001")});
}

TEST_F(KepwareFileFlowsTest, CancellingOrLeavingStopsWithoutANoticeButAChosenExportIsStillWritten)
{
    setDevices({{QStringLiteral("T000.01"), 40001}});
    // Each of the four flows gets one cancelled chooser and ends with nullopt, so no notice is
    // shown.
    questions.answers = {std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_FALSE(run(flows.exportProject({})));
    EXPECT_FALSE(run(flows.syncPorts({})));
    EXPECT_FALSE(run(flows.importSpreadsheet({})));
    EXPECT_FALSE(run(flows.downloadTemplate()));
    EXPECT_TRUE(flows.is<KepwareFilesIdle>());

    // The operator leaves as the chooser closes.
    questions.leaveOnAnswer = true;
    const QString project = pathOf(QStringLiteral("left.json"));
    questions.answers = {project};
    // The export still returns nullopt, with no notice, yet the file chosen before leaving is
    // written.
    EXPECT_FALSE(run(flows.exportProject({})));
    EXPECT_FALSE(contentOf(project).isEmpty());

    // leaveOnAnswer stays set, so the sync chooser closes with the operator leaving again, and the
    // sync writes no copy.
    questions.stillAsking = true;
    questions.answers = {project};
    EXPECT_FALSE(run(flows.syncPorts({})));
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("left_ports_synced.json"))));
}

TEST_F(KepwareFileFlowsTest, FilesAreReadWhileTheCallingThreadGoesOnAnswering)
{
    setDevices({{QStringLiteral("T000.01"), 40001}});
    const QByteArray sheetBytes = xlsxWrittenByLibxlsxwriter({
        WrittenRow{QStringLiteral("Device Name"), QStringLiteral("Port")},
        WrittenRow{QStringLiteral("T000.01"), 40001.0},
    });
    QByteArray projectBytes;
    {
        // A real export supplies project bytes that the sync case can read successfully.
        questions.answers = {pathOf(QStringLiteral("plant.json"))};
        ASSERT_TRUE(run(flows.exportProject({})));
        projectBytes = contentOf(pathOf(QStringLiteral("plant.json")));
    }
    using Flow = std::function<QCoro::Task<std::optional<KepwareFileOutcome>>(KepwareFileFlows &)>;
    const struct
    {
        const char *name;
        QByteArray content;
        Flow flow;
    } cases[] = {
        {"sync", projectBytes, [](KepwareFileFlows &f) { return f.syncPorts({}); }},
        {"import", sheetBytes, [](KepwareFileFlows &f) { return f.importSpreadsheet({}); }},
    };
    for (const auto &testCase : cases) {
        const QString pipePath = pathOf(QStringLiteral("held-") + QLatin1String(testCase.name));
        // The flow's read of pipePath is held until release() is called, so the flow is still
        // reading while the event loop keeps turning.
        HeldBackFile held(pipePath, testCase.content);
        ASSERT_TRUE(held.isMade()) << testCase.name;
        questions.answers = {pipePath};
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        // A 1 ms timer counts event-loop turns. Three ticks while the file is held show that
        // reading does not block the calling thread; qWaitFor gives up after 30 s.
        ticker.start(1);

        QCoro::Task<test_support::Outcome<std::optional<KepwareFileOutcome>>> running =
            test_support::captureOutcome(testCase.flow(flows));
        const bool answeredWhileReading = QTest::qWaitFor([&ticks] { return ticks >= 3; }, 30000);
        held.release();
        const test_support::Outcome<std::optional<KepwareFileOutcome>> outcome = QCoro::waitFor(std::move(running));

        // Both conditions must hold: the loop turned while reading, and the release came from the
        // test.
        EXPECT_TRUE(answeredWhileReading && held.releasedByTest()) << testCase.name;
        ASSERT_FALSE(outcome.error) << testCase.name;
        ASSERT_TRUE(outcome.value && *outcome.value) << testCase.name;
        EXPECT_EQ((*outcome.value)->kind, KepwareFileOutcome::Kind::Success)
            << testCase.name << ": " << (*outcome.value)->text.toStdString();
    }
}

// A preview line as the operator reads it: "row 3 T000.01 Change port: 40001 → 40011".
QStringList linesOf(const DeviceImportPlan &plan)
{
    QStringList lines;
    for (const DeviceImportLine &line : plan.lines)
        lines.append(QStringLiteral("row %1 %2 %3: %4")
                         .arg(line.rowNumber)
                         .arg(line.deviceId, deviceImportActionName(line.action), line.detailText()));
    return lines;
}

class KepwareImportPreviewTest : public KepwareFileFlowsTest
{
protected:
    void SetUp() override
    {
        KepwareFileFlowsTest::SetUp();
        // With previews on, every import first shows its plan through confirmImportPlan.
        questions.previews = true;
    }

    // Writes `rows` under the heading as a sheet and answers the chooser with it.
    void chooseSheet(const QList<WrittenRow> &rows)
    {
        // The heading is row 1, so the first row a test gives appears as row 2 in plans.
        QList<WrittenRow> sheetRows{WrittenRow{QStringLiteral("Device Name"), QStringLiteral("Port")}};
        sheetRows.append(rows);
        const QString sheet = pathOf(QStringLiteral("devices.xlsx"));
        writeFile(sheet, xlsxWrittenByLibxlsxwriter(sheetRows));
        questions.answers.push_back(sheet);
    }

    // Checks that an undo is offered, runs it, expects the core service's devices to equal the
    // given snapshot, and expects no further undo to be offered. It returns the outcome for the
    // caller's own checks.
    std::optional<KepwareFileOutcome> importAndUndoRestoresTheDevices(const Json &devicesAtImport)
    {
        EXPECT_TRUE(flows.canUndoLastImport());
        const std::optional<KepwareFileOutcome> undone = run(flows.undoLastImport());
        EXPECT_EQ(core.state()["devices"], devicesAtImport);
        EXPECT_FALSE(flows.canUndoLastImport());
        return undone;
    }
};

TEST_F(KepwareImportPreviewTest, ThePreviewNamesEveryRowAndTheImportDoesExactlyThatUntilUndone)
{
    setDevices({{QStringLiteral("T000.01"), 40001}, {QStringLiteral("T000.02"), 40002}});
    const Json devicesBefore = core.state()["devices"];
    // Rows 2 to 14 cover each plan action. The empty row 8 is counted by emptyRows and gets no
    // line. The repeated T000.03 rows are compared with the port that earlier rows set, so row 5
    // is ignored and row 6 changes 40003 to 40033.
    chooseSheet({
        {QStringLiteral("T000.03"), 40003.0},
        {QStringLiteral("T000.01"), 40011.0},
        {QStringLiteral("T000.02"), 40002.0},
        {QStringLiteral("T000.03"), 40003.0},
        {QStringLiteral("T000.03"), 40033.0},
        {QStringLiteral("T000.04"), QStringLiteral("40004 kW")},
        {},
        {QStringLiteral("T000.05"), QStringLiteral("forty")},
        {QStringLiteral("T000.21"), 40021.0},
        {std::monostate{}, 40000.0},
        {QStringLiteral("T000.06"), 70000.0},
        {QStringLiteral("Line.A1"), 40000.0},
        {QStringLiteral("T000.07")},
    });
    // Clearing here leaves only the import's own requests in operationNames.
    core.clearRequests();

    const std::optional<KepwareFileOutcome> imported = run(flows.importSpreadsheet({}));

    ASSERT_EQ(questions.plansShown.size(), 1);
    const DeviceImportPlan &preview = questions.plansShown.first();
    EXPECT_EQ(linesOf(preview),
              (QStringList{
                  QStringLiteral("row 2 T000.03 Create: Port 40003"),
                  QStringLiteral("row 3 T000.01 Change port: 40001 → 40011"),
                  QStringLiteral("row 4 T000.02 Ignore: Port already 40002"),
                  QStringLiteral("row 5 T000.03 Ignore: Port already 40003 (row 2)"),
                  QStringLiteral("row 6 T000.03 Change port: 40003 (row 2) → 40033"),
                  QStringLiteral("row 7 T000.04 Invalid: Port \"40004 kW\" is not a whole number"),
                  QStringLiteral("row 9 T000.05 Invalid: Port \"forty\" is not a whole number"),
                  QStringLiteral("row 10 T000.21 Invalid: Position 21 is outside 01 to 20"),
                  QStringLiteral("row 11  Invalid: No device name"),
                  QStringLiteral("row 12 T000.06 Invalid: Port 70000 is outside 1 to 65535"),
                  QStringLiteral("row 13 Line.A1 Invalid: Device name is not a group of 1 to 8 characters, a dot and "
                                 "two digits"),
                  QStringLiteral("row 14 T000.07 Invalid: No port"),
              }));
    EXPECT_EQ(preview.emptyRows(), 1);
    ASSERT_TRUE(imported);
    // Counts are created, updated, ignored and failed. Row 2 is created, rows 3 and 6 are updated,
    // and 10 rows are ignored: rows 4 and 5, the seven invalid rows and the empty row. That makes
    // 13 rows.
    EXPECT_EQ(preview.expectedCounts(), (DeviceImportCounts{1, 2, 10, 0}));
    EXPECT_EQ(*imported, (KepwareFileOutcome{KepwareFileOutcome::Kind::Success,
                                             preview.expectedCounts().summaryText(), true}));
    // The devices are read once for the preview and once after confirmation. Then one create and
    // two port updates are sent; ignored and invalid rows send nothing.
    EXPECT_EQ(core.operationNames(),
              (QStringList{"GetKepwareDevices", "GetKepwareDevices", "CreateKepwareDevice", "UpdateKepwareDevicePort",
                           "UpdateKepwareDevicePort"}));
    EXPECT_EQ(heldDevices(), (QStringList{QStringLiteral("T000.01:40011"), QStringLiteral("T000.02:40002"),
                                          QStringLiteral("T000.03:40033")}));

    const std::optional<KepwareFileOutcome> undone = importAndUndoRestoresTheDevices(devicesBefore);
    ASSERT_EQ(questions.undosShown.size(), 1);
    // Created at 40003 and moved to 40033 by a later row: unchanged since.
    EXPECT_EQ(questions.undosShown.first().undo.created,
              (QList<DeviceImportUndo::Created>{{QStringLiteral("T000.03"), 40033}}));
    EXPECT_TRUE(questions.undosShown.first().changedSinceImport.isEmpty());
    ASSERT_TRUE(undone);
    // The undo deletes T000.03 and puts T000.01 back on 40001.
    EXPECT_EQ(*undone, (KepwareFileOutcome{KepwareFileOutcome::Kind::Success,
                                           QStringLiteral("Undo: deleted 1 device(s), restored 1 port(s). Failed 0."),
                                           true}));
    EXPECT_TRUE(logLines().contains(imported->text + QLatin1Char('\n')));
    EXPECT_TRUE(logLines().contains(undone->text + QLatin1Char('\n')));
}

TEST_F(KepwareImportPreviewTest, AnImportFollowsTheDevicesAsTheyAreWhenConfirmedAndSaysWhereThatDiffers)
{
    setDevices({{QStringLiteral("T000.01"), 40001}});
    chooseSheet({
        {QStringLiteral("T000.01"), 40011.0},
        {QStringLiteral("T000.02"), 40002.0},
        {QStringLiteral("T000.03"), 40003.0},
    });
    // While the operator reads, someone else moves T000.01 to the sheet's
    // port and adds T000.02 with another one.
    Json devicesAtImport;
    questions.whilePlanShown = [&] {
        setDevices({{QStringLiteral("T000.01"), 40011}, {QStringLiteral("T000.02"), 40099}});
        devicesAtImport = core.state()["devices"];
    };

    const std::optional<KepwareFileOutcome> imported = run(flows.importSpreadsheet({}));

    ASSERT_TRUE(imported);
    // The preview still counts from the devices as they were when it was made: T000.02 and T000.03
    // to create, T000.01 to change.
    EXPECT_EQ(questions.plansShown.first().expectedCounts(), (DeviceImportCounts{2, 1, 0, 0}));
    EXPECT_EQ(imported->kind, KepwareFileOutcome::Kind::Success);
    // At confirmation T000.01 already has 40011, so it is ignored, and T000.02 exists, so its port
    // is changed. The text names each row whose action differs from the preview.
    EXPECT_EQ(imported->text,
              QStringLiteral("Created 1. Updated 1 port(s). Ignored 1. Failed 0.\n"
                             "The core service's devices changed since the preview: "
                             "row 2 T000.01: ignore Port already 40011, was change port 40001 → 40011; "
                             "row 3 T000.02: change port 40099 → 40002, was create Port 40002."));
    EXPECT_EQ(heldDevices(), (QStringList{QStringLiteral("T000.01:40011"), QStringLiteral("T000.02:40002"),
                                          QStringLiteral("T000.03:40003")}));

    // The undo restores the devices as they were just before the import: T000.02 returns to 40099
    // and T000.03 is deleted. T000.01 is left alone because the import ignored it.
    const std::optional<KepwareFileOutcome> undone = importAndUndoRestoresTheDevices(devicesAtImport);
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->text, QStringLiteral("Undo: deleted 1 device(s), restored 1 port(s). Failed 0."));
}

TEST_F(KepwareImportPreviewTest, CancellingThePreviewSendsNothingAndLeavesNothingToUndo)
{
    setDevices({{QStringLiteral("T000.01"), 40001}});
    chooseSheet({{QStringLiteral("T000.01"), 40011.0}, {QStringLiteral("T000.02"), 40002.0}});
    questions.confirmPlan = false;
    core.clearRequests();
    const qsizetype linesBefore = logLines().size();

    EXPECT_FALSE(run(flows.importSpreadsheet({})));

    EXPECT_EQ(questions.plansShown.size(), 1);
    // Only the preview's read reaches the core service. There is no outcome, no log line and
    // nothing to undo.
    EXPECT_EQ(core.operationNames(), QStringList{"GetKepwareDevices"});
    EXPECT_EQ(heldDevices(), QStringList{QStringLiteral("T000.01:40001")});
    EXPECT_TRUE(flows.is<KepwareFilesIdle>());
    EXPECT_FALSE(flows.canUndoLastImport());
    EXPECT_EQ(logLines().size(), linesBefore);
}

TEST_F(KepwareImportPreviewTest, WhatTheCoreServiceRefusesIsNeitherCountedAsDoneNorUndone)
{
    setDevices({{QStringLiteral("T000.01"), 40001}});
    chooseSheet({{QStringLiteral("T000.02"), 40002.0}, {QStringLiteral("T000.03"), 40003.0}});
    // The service refuses the first row only.
    questions.whilePlanShown = [this] {
        // The fault is added after the preview is made, so the preview's read succeeds and the
        // first create is refused with a GraphQL error.
        core.addFault({{"operation", "CreateKepwareDevice"}, {"respond", "graphqlError"}, {"message", "No"}});
    };
    QObject::connect(&flows, &KepwareFileFlows::rowProgress, [this](int rowsDone, int) {
        // Clearing the faults after the first row lets the second create go through.
        if (rowsDone == 1)
            core.control({{"clearFaults", true}});
    });
    const std::optional<KepwareFileOutcome> imported = run(flows.importSpreadsheet({}));
    ASSERT_TRUE(imported);
    // A failed row makes the kind Warning, while devicesChanged is still true for the row that was
    // created.
    EXPECT_EQ(*imported, (KepwareFileOutcome{KepwareFileOutcome::Kind::Warning,
                                             QStringLiteral("Created 1. Updated 0 port(s). Ignored 0. Failed 1."), true}));

    // The undo is refused once: what it could not take back stays for the next.
    core.addFault({{"operation", "RemoveKepwareDevice"}, {"respond", "http"}, {"status", 500}, {"times", 1}});
    const std::optional<KepwareFileOutcome> refused = run(flows.undoLastImport());
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, (KepwareFileOutcome{KepwareFileOutcome::Kind::Warning,
                                            QStringLiteral("Undo: deleted 0 device(s), restored 0 port(s). Failed 1."),
                                            true}));
    EXPECT_TRUE(flows.canUndoLastImport());
    questions.confirmUndo = false;
    // A declined undo gives no outcome and keeps the undo offered.
    EXPECT_FALSE(run(flows.undoLastImport()));
    EXPECT_TRUE(flows.canUndoLastImport());
    questions.confirmUndo = true;
    ASSERT_TRUE(run(flows.undoLastImport()));
    EXPECT_EQ(heldDevices(), QStringList{QStringLiteral("T000.01:40001")});
    EXPECT_FALSE(flows.canUndoLastImport());
}

// Rows "T00{g}.{pp}" with ports 41000 + i, for i in [0, count).
QList<WrittenRow> numberedRows(int count)
{
    QList<WrittenRow> rows;
    for (int i = 0; i < count; ++i)
        rows.append(
            {QStringLiteral("T%1.%2").arg(i / 20, 3, 10, QLatin1Char('0')).arg(i % 20 + 1, 2, 10, QLatin1Char('0')),
             41000.0 + i});
    return rows;
}

TEST_F(KepwareImportPreviewTest, AnImportStoppedAtExitLogsHowFarItGotAndIsUndoneAfterARestart)
{
    setDevices({{QStringLiteral("T900.01"), 40001}});
    const Json devicesBefore = core.state()["devices"];
    // All 30 rows are new devices, so each sent row is one create.
    chooseSheet(numberedRows(30));
    // The program ends as the tenth row is in: the import is asked to stop.
    QList<RunningWorkProgress> runningAtExit;
    std::optional<QCoro::Task<>> stopping;
    QObject::connect(&flows, &KepwareFileFlows::rowProgress, [&](int rowsDone, int) {
        // At the tenth row this records the running work and starts stopForExit with a 10 s limit.
        // The `!stopping` check keeps later rows from starting a second stop.
        if (rowsDone == 10 && !stopping) {
            runningAtExit = runningWork.running();
            stopping.emplace(runningWork.stopForExit(std::chrono::milliseconds(10000)));
        }
    });

    // An import stopped at exit ends with no outcome.
    EXPECT_FALSE(run(flows.importSpreadsheet({})));
    ASSERT_TRUE(stopping);
    // The stop task started inside the signal is only finished here, after the import has
    // returned.
    runTask(std::move(*stopping));

    EXPECT_EQ(runningAtExit, (QList<RunningWorkProgress>{{RunningWorkKind::Import, 10, 30}}));
    EXPECT_TRUE(runningWork.isIdle());
    EXPECT_TRUE(logLines().contains(QStringLiteral("Import stopped at exit: sent 10 of 30 row(s)\n")))
        << logLines().join(QString()).toStdString();
    // The one device from before plus the 10 created before the stop.
    EXPECT_EQ(core.state()["devices"].size(), 11u);

    // After a restart (new flows, the store read anew) the undo is offered
    // and takes back exactly what was sent.
    SecureStorage reloadedStore{secretStore};
    AppBindings restartBindings = flowBindings();
    restartBindings.secureStorage = &reloadedStore;
    KepwareFileFlows restarted{&cubit, &questions, restartBindings};
    // A new flows object offers no undo until loadStoredImport has read the store.
    EXPECT_FALSE(restarted.canUndoLastImport());
    runTask(restarted.loadStoredImport());
    ASSERT_TRUE(restarted.canUndoLastImport());
    const std::optional<KepwareFileOutcome> undone = run(restarted.undoLastImport());
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->text, QStringLiteral("Undo: deleted 10 device(s), restored 0 port(s). Failed 0."));
    EXPECT_EQ(core.state()["devices"], devicesBefore);

    // Taken back, nothing is offered after the next restart.
    KepwareFileFlows again{&cubit, &questions, restartBindings};
    runTask(again.loadStoredImport());
    EXPECT_FALSE(again.canUndoLastImport());
}

TEST_F(KepwareImportPreviewTest, TheUndoQuestionNamesTheDevicesToDeleteThatChangedAfterTheImport)
{
    setDevices({{QStringLiteral("T000.01"), 40001}});
    chooseSheet({{QStringLiteral("T000.02"), 40002.0},
                 {QStringLiteral("T000.03"), 40003.0},
                 {QStringLiteral("T000.01"), 40011.0}});
    ASSERT_TRUE(run(flows.importSpreadsheet({})));
    // Someone moves a device the import created, and one it only changed.
    setDevices(
        {{QStringLiteral("T000.01"), 40111}, {QStringLiteral("T000.02"), 40002}, {QStringLiteral("T000.03"), 40099}});
    questions.confirmUndo = false;

    EXPECT_FALSE(run(flows.undoLastImport()));

    ASSERT_EQ(questions.undosShown.size(), 1);
    const ImportUndoQuestion &question = questions.undosShown.first();
    // Only created devices are listed as changed; T000.01 moved too but is not listed here,
    // although the text still counts its port as one to put back.
    EXPECT_EQ(question.changedSinceImport,
              (QList<ImportUndoQuestion::ChangedDevice>{{QStringLiteral("T000.03"), 40003, 40099}}));
    EXPECT_EQ(question.text(), QStringLiteral("Delete the 2 device(s) the last import created and put back the 1 "
                                              "port(s) it changed?\n\nChanged after the import, deleted all the "
                                              "same: T000.03 is on port 40099, the import set 40003."));
    EXPECT_TRUE(flows.canUndoLastImport());
}

} // namespace
