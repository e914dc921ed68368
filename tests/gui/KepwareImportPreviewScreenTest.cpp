/*
 * Drives the Kepware devices screen with the spreadsheet import preview turned on, against the
 * core service simulator of KepwareScreenTestFixture. Each test seeds the simulator with one
 * device. It then writes a three-row workbook into a temporary folder, queues it as the file
 * chooser's answer and clicks the import button. The first test reads the preview's table and
 * counts, then cancels. The second confirms the import, then takes the undo button through a
 * cancelled and a confirmed question, checking the simulator's devices against a snapshot.
 */
#include "KepwareScreenTestFixture.h"

#include "home/presentation/ObjectNames.h"
#include "home/presentation/dialogs/FileChooser.h"
#include "home/presentation/kepware/KepwareWorkOverlay.h"
#include "support/SpreadsheetFiles.h"

#include <QAbstractItemModel>
#include <QSaveFile>
#include <QTableView>
#include <QTemporaryDir>

namespace {

using namespace gui_test;
namespace Names = KepwareDevicesObjectNames;
using test_support::WrittenRow;

class KepwareImportPreviewScreenTest : public KepwareScreenTestFixture
{
protected:
    void SetUp() override
    {
        KepwareScreenTestFixture::SetUp();
        // Runs after the base SetUp and replaces the "false" the fixture's constructor stored, so
        // the import button opens the preview dialog instead of sending the sheet at once.
        settings.setValue(AppSettings::kPreviewSpreadsheetImport, QStringLiteral("true"));
    }

    // Writes a sheet that changes T000.01 to 40011, creates T000.02 and has a
    // row without a device position, and answers the file chooser with it.
    void chooseSheet()
    {
        const QString path = files.filePath(QStringLiteral("devices.xlsx"));
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The header is sheet row 1, so the three data rows are sheet rows 2 to 4, the numbers the
        // preview shows in its first column.
        file.write(test_support::xlsxWrittenByLibxlsxwriter({
            {QStringLiteral("Device Name"), QStringLiteral("Port")},
            {QStringLiteral("T000.01"), 40011.0},
            {QStringLiteral("T000.02"), 40002.0},
            {QStringLiteral("T000.21"), 40021.0},
        }));
        ASSERT_TRUE(file.commit());
        // Both tests call this before clicking the import button, so the answer is already queued
        // when the screen asks the chooser for a file.
        fileChooser.queueAnswer(path);
    }

    // The preview's table, row by row: "row | device | action | detail".
    static QStringList tableRows(QWidget *dialog)
    {
        const auto *table = dialog->findChild<QTableView *>(QLatin1String(Names::importPreviewTable));
        // A missing table yields an empty list, so the comparison fails with a readable difference
        // instead of dereferencing null.
        if (!table)
            return {};
        const QAbstractItemModel *model = table->model();
        QStringList rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells.append(model->index(row, column).data().toString());
            rows.append(cells.join(QStringLiteral(" | ")));
        }
        return rows;
    }

    QWidget *undoButton() const { return screen->findChild<QWidget *>(QLatin1String(Names::undoImportButton)); }

    QTemporaryDir files;
};

TEST_F(KepwareImportPreviewScreenTest, ThePreviewListsTheRowsAndCancelSendsNothing)
{
    setDevices({{QStringLiteral("T000.01"), 40001}});
    openScreen();
    chooseSheet();
    // Drops the requests of the first load, so the check after Cancel sees only what the preview
    // flow sent: a GetKepwareDevices and no request that writes devices.
    core.clearRequests();

    click(Names::importButton);
    QWidget *dialog = waitForVisible(window.get(), QLatin1String(Names::importPreviewDialog));
    ASSERT_NE(dialog, nullptr);
    // With T000.01 on 40001 in the simulator, row 2 is a port change from 40001 to 40011 and row 3
    // a creation. Row 4 is invalid because position 21 lies outside 01 to 20.
    EXPECT_EQ(tableRows(dialog), (QStringList{
                                     QStringLiteral("2 | T000.01 | Change port | 40001 → 40011"),
                                     QStringLiteral("3 | T000.02 | Create | Port 40002"),
                                     QStringLiteral("4 | T000.21 | Invalid | Position 21 is outside 01 to 20"),
                                 }));
    EXPECT_EQ(labelText(dialog, QLatin1String(Names::importPreviewCounts)),
              QStringLiteral("Create 1 · Change port 1 · Ignore 0 · Invalid 1 · Empty rows 0"));

    clickAsOperator(buttonWithText(dialog, QStringLiteral("Cancel")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !named(Names::importPreviewDialog); }));
    drainEvents();
    EXPECT_EQ(core.operationNames(), QStringList{"GetKepwareDevices"});
    EXPECT_EQ(notice(), QString());
    EXPECT_FALSE(screen->workOverlay()->isShown());
    EXPECT_FALSE(undoButton()->isVisible());
}

TEST_F(KepwareImportPreviewScreenTest, AConfirmedImportIsUndoneFromItsButton)
{
    setDevices({{QStringLiteral("T000.01"), 40001}});
    // The simulator's list before any import, compared whole after the undo.
    const nlohmann::ordered_json devicesBefore = core.state()["devices"];
    openScreen();
    EXPECT_FALSE(undoButton()->isVisible());
    chooseSheet();

    click(Names::importButton);
    QWidget *preview = waitForVisible(window.get(), QLatin1String(Names::importPreviewDialog));
    ASSERT_NE(preview, nullptr);
    clickAsOperator(buttonWithText(preview, QStringLiteral("Import")));
    // One creation and one port change; the T000.21 row the preview counted as invalid is reported
    // here as ignored.
    ASSERT_TRUE(waitForNotice(QStringLiteral("Created 1. Updated 1 port(s). Ignored 1. Failed 0.")))
        << notice().toStdString();
    waitUntilLoaded();
    // Hidden before the import, the undo button must show once the reload that follows it has
    // ended.
    ASSERT_NE(waitForVisible(window.get(), QLatin1String(Names::undoImportButton)), nullptr);

    // Cancelling the question changes nothing.
    click(Names::undoImportButton);
    QWidget *question = waitForVisible(window.get(), QLatin1String(Names::undoImportDialog));
    ASSERT_NE(question, nullptr);
    // The counts are the one device created, T000.02, and the one port changed, T000.01.
    EXPECT_EQ(labelText(question, QLatin1String(ObjectNames::dialogMessage)),
              QStringLiteral("Delete the 1 device(s) the last import created and put back the 1 port(s) it changed?"));
    clickAsOperator(buttonWithText(question, QStringLiteral("Cancel")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !named(Names::undoImportDialog); }));
    EXPECT_TRUE(undoButton()->isVisible());

    click(Names::undoImportButton);
    question = waitForVisible(window.get(), QLatin1String(Names::undoImportDialog));
    ASSERT_NE(question, nullptr);
    clickAsOperator(buttonWithText(question, QStringLiteral("Undo")));
    ASSERT_TRUE(waitForNotice(QStringLiteral("Undo: deleted 1 device(s), restored 1 port(s). Failed 0.")))
        << notice().toStdString();
    // T000.02 is deleted and T000.01 is back on 40001, so the list equals the snapshot exactly.
    EXPECT_EQ(core.state()["devices"], devicesBefore);
    EXPECT_FALSE(undoButton()->isVisible());
    waitUntilLoaded();
    EXPECT_EQ(screen->devices().size(), 1);
}

} // namespace
