/*
 * GUI tests for the screen at "/installation_prepare", which fetches and unpacks the CLI into the
 * stored installation folder, checks the services and then moves to the next route. The fixture
 * records a snapshot of the status text, progress bar and spinner for each state the bus CLI cubit
 * publishes while this screen is current. Each test then checks those snapshots, the route
 * reached, any dialog or notice, and how many release requests the local server received. Tests
 * drive the flow only through navigation, fake service status, faults and the stored folder.
 */
#include "StackShellTestFixture.h"
#include "common/InstallationPathStorage.h"
#include "home/presentation/ObjectNames.h"
#include "home/presentation/installation_prepare/InstallationPrepareObjectNames.h"

#include <QDir>
#include <QFile>
#include <QProgressBar>

namespace {

using namespace gui_test;

namespace Names = InstallationPrepareObjectNames;

// Status text drawn both before any work starts and again for the ready state just before the
// screen moves on.
const QString kPreparing = QStringLiteral("Preparing Tamso CLI...");

// What the screen showed for one published installation state.
struct Shown
{
    QString text;
    int maximum = 0; // 0: a running bar without a percentage
    int value = 0;
    bool spinnerShown = false;
};

class InstallationPrepareScreenTest : public InstallationShellTestFixture
{
protected:
    // The stored folder, as the root shell sets it before opening the screen.
    void useStoredFolder(const QString &folder)
    {
        // The CLI and core infos get the same folder and command path, so both look in one place.
        appInfor.cliInfor->installationDir = folder;
        appInfor.cliInfor->basedCmd = folder + QStringLiteral("/tamso-bus-cli");
        appInfor.coreInfor->installationDir = folder;
        appInfor.coreInfor->basedCmd = appInfor.cliInfor->basedCmd;
    }

    Shown shownNow() const
    {
        // Bar and spinner are dereferenced unchecked, so this must only run while this screen is
        // current.
        QWidget *screen = currentScreen();
        auto *bar = screen->findChild<QProgressBar *>(QLatin1String(Names::progressBar));
        auto *spinner = screen->findChild<QWidget *>(QLatin1String(Names::spinner));
        return Shown{labelText(screen, QLatin1String(Names::statusText)), bar->maximum(), bar->value(),
                     !spinner->isHidden()};
    }

    // Opens the route and records what it shows for every state from now on;
    // the screen, connected first, has drawn the state by then.
    void openAndRecord()
    {
        navigate(QStringLiteral("/installation_prepare"));
        // The opening state is captured here because the connection below only sees later changes.
        shown << shownNow();
        QObject::connect(context.busCliCubit, &StateHolderBase::stateChanged, window.get(), [this] {
            // States published after leaving the route are skipped, since the current screen would
            // then be another one.
            if (currentRoute() == QStringLiteral("/installation_prepare"))
                shown << shownNow();
        });
    }


    void setBothServicesRunning()
    {
        stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("running"));
        stack.setServiceStatus(QStringLiteral("mosquitto"), QStringLiteral("running"));
    }

    QList<Shown> shown;
};

TEST_F(InstallationPrepareScreenTest, DownloadsIntoTheStoredFolderOnceAndGoesToServicePorts)
{
    // The test expects at least three download percentages in this mode.
    useReleaseMode(QStringLiteral("slow"));
    useStoredFolder(freshFolder());
    openAndRecord();
    ASSERT_TRUE(waitForRoute(QStringLiteral("/service_ports"), 30000)) << currentRoute().toStdString();
    // Reaching service ports after a fresh download carries nextToDns, so that screen continues on
    // to the DNS step.
    EXPECT_EQ(routeArguments, (QVariantMap{{QStringLiteral("nextToDns"), true}}));
    // Exactly one release request proves the package was downloaded once, not per state.
    EXPECT_EQ(server.requestedPaths().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(freshFolder() + QStringLiteral("/tamso-bus-cli/tamso_cli.exe")));

    // Before the work: the waiting text, a running bar and the spinner.
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first().text, kPreparing);
    EXPECT_EQ(shown.first().maximum, 0);
    EXPECT_TRUE(shown.first().spinnerShown);

    QList<int> percentages;
    bool extractingShown = false;
    // The first snapshot is the pre-work state checked above, so only later ones are scanned.
    for (const Shown &step : std::as_const(shown).mid(1)) {
        if (step.text == InstallingBusCli::downloadingMessage) {
            EXPECT_EQ(step.maximum, 100);
            EXPECT_FALSE(step.spinnerShown);
            percentages << step.value;
        } else if (step.text == InstallingBusCli::extractingMessage) {
            extractingShown = true;
            EXPECT_EQ(step.maximum, 0);
            EXPECT_FALSE(step.spinnerShown);
        }
    }
    EXPECT_TRUE(extractingShown);
    // At least three percentages are needed for the ordering and mid-range checks to mean
    // anything.
    ASSERT_GE(percentages.size(), 3);
    // Progress may repeat a value but must never go back.
    EXPECT_TRUE(std::is_sorted(percentages.cbegin(), percentages.cend()));
    EXPECT_TRUE(std::any_of(percentages.cbegin(), percentages.cend(), [](int p) { return p > 0 && p < 100; }));
    // The ready state is drawn like the start, just before the screen moves on.
    EXPECT_EQ(shown.last().text, kPreparing);
    EXPECT_TRUE(shown.last().spinnerShown);
}

TEST_F(InstallationPrepareScreenTest, RunningServicesGoStraightToDnsUnlessPublicTomlIsIllDefined)
{
    // The tool is already in the stored folder.
    setBothServicesRunning();
    // Only a postgres section with port 0 is written, so the expected message lists the missing
    // mosquitto and tamso_core sections plus the bad dbport.
    stack.writePublicToml(QStringLiteral("[postgres]\ndbport = 0\n"));
    openAndRecord();
    QWidget *dialog = waitForVisible(window.get(), QLatin1String(ObjectNames::errorDialog), 30000);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(labelText(dialog, QLatin1String(ObjectNames::dialogTitle)), QStringLiteral("Invalid configuration"));
    EXPECT_TRUE(labelText(dialog, QLatin1String(ObjectNames::dialogMessage))
                    .startsWith(QStringLiteral("Configuration file public.toml is ill-defined.\nMissing or "
                                               "wrongly-defined fields: mosquitto, tamso_core, postgres.dbport")));
    clickAsOperator(buttonWithText(dialog, QStringLiteral("OK")));
    drainEvents();
    // Dismissing the error leaves the screen in place instead of moving on.
    EXPECT_EQ(currentRoute(), QStringLiteral("/installation_prepare"));

    // Opened again, the screen works again.
    writePublicTomlPorts(5551, 2221, 12346);
    // Leaving and reopening the route makes the screen start its work again with the now-valid
    // ports.
    navigate(QStringLiteral("/loading"));
    navigate(QStringLiteral("/installation_prepare"));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/dns_port"), 30000));
    // No request is made because the tool is already present.
    EXPECT_TRUE(server.requestedPaths().isEmpty());
}

TEST_F(InstallationPrepareScreenTest, NonEmptyPackageFolderLeadsBackToTheFolderScreen)
{
    // Even a folder of an earlier installation: this screen never reuses it.
    const QString folder = freshFolder();
    // The folder is also saved as the stored installation path, as an earlier installation would
    // have left it.
    InstallationPathStorage::save(platformServices, folder);
    // A versioned package folder holding one file makes the target non-empty.
    QDir().mkpath(folder + QStringLiteral("/tamso-bus-cli_0.5.5"));
    QFile leftOver(folder + QStringLiteral("/tamso-bus-cli_0.5.5/left_over.txt"));
    ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly));
    leftOver.close();
    useStoredFolder(folder);
    openAndRecord();

    QWidget *dialog = waitForVisible(window.get(), QLatin1String(Names::nonEmptyFolderDialog), 30000);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(labelText(dialog, QLatin1String(ObjectNames::dialogTitle)), QStringLiteral("Thư mục cài đặt"));
    EXPECT_EQ(labelText(dialog, QLatin1String(ObjectNames::dialogMessage)),
              QStringLiteral("Thư mục đã tồn tại và không rỗng (bản cài cũ). Chọn thư mục khác từ màn hình cài "
                             "đặt hoặc xử lý nội dung thư mục."));
    // While the dialog is up, the screen keeps its waiting look.
    EXPECT_EQ(shownNow().text, kPreparing);
    EXPECT_TRUE(shownNow().spinnerShown);
    // Its button is the only way on.
    QTest::keyClick(dialog, Qt::Key_Escape);
    drainEvents();
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(dialog, Qt::Key_Return);
    ASSERT_TRUE(waitForRoute(QStringLiteral("/setting")));
    // Going back to the folder screen resets the cubit to its initial state.
    EXPECT_TRUE(context.busCliCubit->is<BusCliInitial>());
    EXPECT_TRUE(server.requestedPaths().isEmpty());
}

TEST_F(InstallationPrepareScreenTest, DownloadFailureIsToldAndTheScreenStays)
{
    // The release server answers 404, so the download fails.
    useReleaseMode(QStringLiteral("not-found"));
    useStoredFolder(freshFolder());
    openAndRecord();
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.busCliCubit->is<BusCliError>(); }, 30000));
    QLabel *notice = visibleNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->text().startsWith(QStringLiteral("Download or Extract Tamso CLI failed: HTTP Error: 404")));
    EXPECT_EQ(notice->property("tone").toString(), QStringLiteral("failure"));
    EXPECT_EQ(shownNow().text, kPreparing);
    EXPECT_EQ(shownNow().maximum, 0);
    // On failure the spinner is hidden while the bar stays in running mode with the waiting text.
    EXPECT_FALSE(shownNow().spinnerShown);
    EXPECT_EQ(currentRoute(), QStringLiteral("/installation_prepare"));
    EXPECT_EQ(server.requestedPaths().size(), 1);
}

TEST_F(InstallationPrepareScreenTest, ClosedWhileTheNextStepIsLookedUpItDoesNotNavigate)
{
    // The tool is ready; the services do not run, so the screen would go on
    // to "/service_ports" once the slow status query answers.
    SimulatedFault slowStatus;
    // Only the status query for mosquitto is delayed, by one second, leaving time to close the
    // screen first.
    slowStatus.argsPrefix = QStringList{QStringLiteral("--status"), QStringLiteral("mosquitto")};
    slowStatus.delayMs = 1000;
    stack.addFault(slowStatus);
    // Mosquitto is not marked running, so its status answer reads uninitialized and the next step
    // would be service ports.
    stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("running"));
    openAndRecord();
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.busCliCubit->is<CliPackageReady>(); }, 30000));
    // Only log lines written after this point count, so an earlier status answer cannot end the
    // wait.
    const qsizetype logLinesBefore = logLines().size();
    navigate(QStringLiteral("/loading"));

    // Waiting for the delayed answer ensures it arrives after the screen was closed.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return logLines().mid(logLinesBefore).contains(QStringLiteral("mosquitto status: uninitialized\n")); },
        30000));
    // Queued events are processed so that any navigation triggered by the late answer would have
    // happened.
    drainEvents();
    EXPECT_EQ(currentRoute(), QStringLiteral("/loading"));
    EXPECT_EQ(visibleDialog(), nullptr);
    EXPECT_EQ(visibleNotice(), nullptr);
}

} // namespace
