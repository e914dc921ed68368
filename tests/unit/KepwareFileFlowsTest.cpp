#include "home/logic/kepware/KepwareFileFlows.h"

#include "home/logic/FileQuestions.h"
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
        return answer(QStringLiteral("save: ") + title);
    }
    QCoro::Task<std::optional<QString>> chooseFileToOpen(QString title, QString) override
    {
        return answer(QStringLiteral("open: ") + title);
    }
    bool isStillAsking() const override { return stillAsking; }

    std::deque<std::optional<QString>> answers;
    QStringList asked;
    bool stillAsking = true;
    bool leaveOnAnswer = false;

private:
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
            states.append(std::visit([](const auto &state) { return state.toString(); }, flows.state()));
        });
        QObject::connect(&flows, &KepwareFileFlows::rowProgress,
                         [this](int done, int total) { progress.append(QStringLiteral("%1/%2").arg(done).arg(total)); });
    }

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
        for (const Json &device : state["devices"])
            held.append(QStringLiteral("%1:%2").arg(QString::fromStdString(device["deviceId"].get<std::string>()))
                            .arg(device["port"].get<int>()));
        return held;
    }

    QString pathOf(const QString &name) const { return files.filePath(name); }

    static QByteArray contentOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        ASSERT_TRUE(file.commit());
    }

    std::optional<KepwareFileOutcome> run(QCoro::Task<std::optional<KepwareFileOutcome>> flow)
    {
        return runTask(std::move(flow));
    }

    TamsoCoreCubit cubit{bindings()};
    ScriptedQuestions questions;
    KepwareFileFlows flows{&cubit, &questions, &appLog};
    QTemporaryDir files;
    QStringList states;
    QStringList progress;
};

const QString kIdle = QStringLiteral("KepwareFilesIdle()");

QString working(const QString &title, bool importingRows = false)
{
    return KepwareFilesWorking{title, importingRows}.toString();
}

TEST_F(KepwareFileFlowsTest, ExportWritesTheProjectUnderTheChosenNameAndSyncWritesItsCopyBeside)
{
    setDevices({{QStringLiteral("T000.01"), 40001}, {QStringLiteral("T000.02"), 40002}});
    questions.answers.push_back(pathOf(QStringLiteral("plant")));

    const std::optional<KepwareFileOutcome> exported = run(flows.exportProject({}));

    const QString project = pathOf(QStringLiteral("plant.json"));
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->kind, KepwareFileOutcome::Kind::Success);
    EXPECT_TRUE(exported->text.startsWith(QStringLiteral("Saved %1. 1 channel(s), 2 device(s), ")
                                              .arg(QDir::toNativeSeparators(project))))
        << exported->text.toStdString();
    EXPECT_EQ(states, (QStringList{working(QStringLiteral("Exporting Kepware configuration...")), kIdle,
                                   working(QStringLiteral("Saving Kepware configuration...")), kIdle}));
    const QByteArray original = contentOf(project);
    ASSERT_FALSE(original.isEmpty());

    setDevices({{QStringLiteral("T000.01"), 40001}, {QStringLiteral("T000.02"), 40102}});
    questions.answers.push_back(project);
    const std::optional<KepwareFileOutcome> synced = run(flows.syncPorts({}));

    ASSERT_TRUE(synced);
    EXPECT_EQ(synced->kind, KepwareFileOutcome::Kind::Success);
    EXPECT_TRUE(synced->text.endsWith(QStringLiteral(". Updated 1, unchanged 1, unmatched 0."))) << synced->text.toStdString();
    EXPECT_EQ(contentOf(project), original);
    EXPECT_TRUE(contentOf(pathOf(QStringLiteral("plant_ports_synced.json"))).contains("40102"));
    EXPECT_EQ(questions.asked, (QStringList{QStringLiteral("save: Save Kepware configuration"),
                                            QStringLiteral("open: Open Kepware configuration")}));    // Both outcomes are in the operation log too.
    EXPECT_TRUE(logLines().contains(exported->text + QLatin1Char('\n')));
    EXPECT_TRUE(logLines().contains(synced->text + QLatin1Char('\n')));
}

TEST_F(KepwareFileFlowsTest, ImportCreatesAndChangesDevicesAndReportsEveryRow)
{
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
    EXPECT_EQ(progress.first(), QStringLiteral("0/2"));
    EXPECT_EQ(progress.last(), QStringLiteral("2/2"));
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
    const QString missingFolder = pathOf(QStringLiteral("missing/plant.json"));
    using Flow = std::function<QCoro::Task<std::optional<KepwareFileOutcome>>(KepwareFileFlows &)>;
    const Flow exporting = [](KepwareFileFlows &f) { return f.exportProject({}); };
    const Flow syncing = [](KepwareFileFlows &f) { return f.syncPorts({}); };
    const Flow importing = [](KepwareFileFlows &f) { return f.importSpreadsheet({}); };
    const Flow templating = [](KepwareFileFlows &f) { return f.downloadTemplate(); };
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
        setDevices(testCase.withDevices ? QList<std::pair<QString, int>>{{QStringLiteral("T000.01"), 40001}}
                                        : QList<std::pair<QString, int>>{});
        questions.answers = {testCase.answer};
        states.clear();

        const std::optional<KepwareFileOutcome> outcome = run(testCase.flow(flows));

        ASSERT_TRUE(outcome) << testCase.name;
        EXPECT_EQ(outcome->kind, testCase.kind) << testCase.name;
        EXPECT_TRUE(outcome->text.startsWith(testCase.textStart)) << testCase.name << ": " << outcome->text.toStdString();
        EXPECT_FALSE(outcome->text.isEmpty()) << testCase.name;
        EXPECT_FALSE(outcome->devicesChanged) << testCase.name;
        EXPECT_TRUE(flows.is<KepwareFilesIdle>()) << testCase.name;
    }
    EXPECT_EQ(heldDevices(), QStringList{QStringLiteral("T000.01:40001")});
}

TEST_F(KepwareFileFlowsTest, CancellingOrLeavingStopsWithoutANoticeButAChosenExportIsStillWritten)
{
    setDevices({{QStringLiteral("T000.01"), 40001}});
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
    EXPECT_FALSE(run(flows.exportProject({})));
    EXPECT_FALSE(contentOf(project).isEmpty());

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
        HeldBackFile held(pipePath, testCase.content);
        ASSERT_TRUE(held.isMade()) << testCase.name;
        questions.answers = {pipePath};
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(1);

        QCoro::Task<test_support::Outcome<std::optional<KepwareFileOutcome>>> running =
            test_support::captureOutcome(testCase.flow(flows));
        const bool answeredWhileReading = QTest::qWaitFor([&ticks] { return ticks >= 3; }, 30000);
        held.release();
        const test_support::Outcome<std::optional<KepwareFileOutcome>> outcome = QCoro::waitFor(std::move(running));

        EXPECT_TRUE(answeredWhileReading && held.releasedByTest()) << testCase.name;
        ASSERT_FALSE(outcome.error) << testCase.name;
        ASSERT_TRUE(outcome.value && *outcome.value) << testCase.name;
        EXPECT_EQ((*outcome.value)->kind, KepwareFileOutcome::Kind::Success)
            << testCase.name << ": " << (*outcome.value)->text.toStdString();
    }
}

} // namespace
