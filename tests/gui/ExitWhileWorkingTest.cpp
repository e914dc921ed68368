/*
 * Drives the tray's "Exit" while a spreadsheet import is still sending rows, and checks the
 * question it raises and what each answer does. The fixture binds its own RunningWork, which the
 * tests poll to see progress, and turns on the tray icon whose menu holds "Exit". Each device
 * creation on the simulated core is slowed, so the import is still running when Exit is picked.
 * startSlowImport has to come before exitAnswering, because with nothing running "Exit" ends the
 * program without a question. "No" lets the import finish and keeps the program open; "Yes" ends
 * it and logs how many rows had been sent.
 */
#include "KepwareScreenTestFixture.h"

#include "home/logic/shell/RunningWork.h"
#include "home/presentation/ObjectNames.h"
#include "home/presentation/shell/TrayController.h"
#include "support/SpreadsheetFiles.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace gui_test;
namespace Names = KepwareDevicesObjectNames;
using test_support::WrittenRow;

// The Kepware screen's shell with the program's running work followed, as
// the program's "Exit" sees it.
class ExitWhileWorkingTest : public KepwareScreenTestFixture
{
protected:
    ExitWhileWorkingTest()
    {
        // Set in the constructor so the binding is already in place when a test opens the screen.
        bindings.runningWork = &runningWork;
        // The tests reach "Exit" only through the tray icon's action, so the icon has to exist.
        withTrayIcon = true;
    }

    // Starts an import of four devices whose rows each wait a little on the
    // core service, and waits until the first row is in.
    void startSlowImport()
    {
        openScreen();
        // With 400 ms per device creation, four rows take at least 1600 ms, which leaves time to
        // pick "Exit" partway through the import.
        core.addFault({{"operation", "CreateKepwareDevice"}, {"delayMs", 400}});
        const QString sheet = files.filePath(QStringLiteral("devices.xlsx"));
        QFile file(sheet);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A header row plus four device rows; the "of 4 row(s)" in the expected texts counts these
        // four.
        file.write(test_support::xlsxWrittenByLibxlsxwriter({
            {QStringLiteral("Device Name"), QStringLiteral("Port")},
            {QStringLiteral("T000.01"), 41001.0},
            {QStringLiteral("T000.02"), 41002.0},
            {QStringLiteral("T000.03"), 41003.0},
            {QStringLiteral("T000.04"), 41004.0},
        }));
        file.close();
        // The queued path is the answer the file chooser gives when the import button opens it.
        fileChooser.queueAnswer(sheet);
        click(Names::importButton);
        // Waiting for at least one finished row proves the import is registered as running and has
        // started, so "Exit" finds work to report.
        ASSERT_TRUE(QTest::qWaitFor([this] {
            const QList<RunningWorkProgress> running = runningWork.running();
            return !running.isEmpty() && running.first().done >= 1;
        }));
    }

    // Picks "Exit" in the icon's menu and answers the question with `answer`;
    // the question's text.
    QString exitAnswering(const QString &answer)
    {
        shell->tray()->exitAction()->trigger();
        // If no dialog appears within waitForVisible's default 5 seconds, an empty string is
        // returned and the caller's checks on the text fail.
        QWidget *dialog = waitForVisible(window.get(), QLatin1String(ObjectNames::exitWhileWorkingDialog));
        if (!dialog)
            return QString();
        const QString text = labelText(dialog, QLatin1String(ObjectNames::dialogMessage));
        // The QPointer turns null only when the dialog is destroyed, so the wait below waits for
        // its deletion and not merely for it to be hidden.
        const QPointer<QWidget> closing(dialog);
        clickAsOperator(buttonWithText(dialog, answer));
        EXPECT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }));
        return text;
    }

    RunningWork runningWork;
    QTemporaryDir files;
};

TEST_F(ExitWhileWorkingTest, ExitDuringAnImportAsksAndNoKeepsItRunning)
{
    startSlowImport();

    const QString question = exitAnswering(QStringLiteral("No"));

    EXPECT_TRUE(question.startsWith(QStringLiteral("Still running:\n• Spreadsheet import: ")))
        << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral(" of 4 row(s) sent"))) << question.toStdString();
    ASSERT_TRUE(waitForNotice(QStringLiteral("Created 4. Updated 0 port(s). Ignored 0. Failed 0.")))
        << notice().toStdString();
    // Answering "No" must not have asked the program to exit.
    EXPECT_EQ(exitRequests, 0);
    EXPECT_EQ(core.state()["devices"].size(), 4u);
    waitUntilLoaded();

    // With nothing running, "Exit" ends the program without a question.
    shell->tray()->exitAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return exitRequests == 1; }));
    EXPECT_EQ(findVisible(window.get(), QLatin1String(ObjectNames::exitWhileWorkingDialog)), nullptr);
}

TEST_F(ExitWhileWorkingTest, YesStopsTheImportAtItsNextRowLogsHowFarItGotAndEnds)
{
    startSlowImport();

    exitAnswering(QStringLiteral("Yes"));

    ASSERT_TRUE(QTest::qWaitFor([this] { return exitRequests == 1; }));
    // The number of devices created before the stop is used to build the expected log line; for
    // example, 2 created gives "sent 2 of 4 row(s)".
    const int created = static_cast<int>(core.state()["devices"].size());
    EXPECT_LT(created, 4);
    EXPECT_TRUE(appLog.logs().contains(QStringLiteral("Import stopped at exit: sent %1 of 4 row(s)\n").arg(created)))
        << appLog.logs().join(QString()).toStdString();
    EXPECT_TRUE(runningWork.isIdle());
}

} // namespace
