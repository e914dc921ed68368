/*
 * Drives the installation-folder setting screen through the shell with a simulated service stack,
 * a local release server and a scripted folder chooser. Tests type or choose a folder, then press
 * "Hoàn thành" or Enter. They judge the bus-CLI cubit's state, the secure store, the installation
 * marker and pointer, the paths the release server was asked for and the route reached.
 * recordProgress hooks the cubit's stateChanged signal and records the overlay once for each
 * installing state. The download test then checks the order of messages and the rising percentages
 * against those records.
 */
#include "StackShellTestFixture.h"
#include "common/InstallationPathStorage.h"
#include "home/data/bus_cli/PublicTomlServiceConfig.h"
#include "home/presentation/ObjectNames.h"
#include "home/presentation/setting/SettingObjectNames.h"
#include "home/presentation/setting/SettingScreen.h"
#include "support/TaskTestHelpers.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

using namespace gui_test;
using test_support::runTask;

namespace Names = SettingObjectNames;

// The error text for a blank folder, compared verbatim with the dialog message.
const QString kEmptyPathMessage = QStringLiteral("Đường dẫn cài đặt không được để trống");

// What the overlay showed for one published installation state.
struct ShownProgress
{
    QString message;
    int maximum = 0; // 0: a running bar without a percentage
    int value = 0;
    bool overlayShown = false;
    // Starts true so that a recorded false shows the button really was disabled.
    bool completeEnabled = true;
};

void writeFile(const QString &path, const QByteArray &content)
{
    // Parent folders are created first; a failed open ends only this helper, not the test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Adds lookups by object name inside the current screen, plus a record of the overlay for each
// installing state.
class SettingScreenTest : public InstallationShellTestFixture
{
protected:
    // Opens "/setting" and waits until it is drawn.
    void openScreen()
    {
        navigate(QStringLiteral("/setting"));
        // Tests start only once the screen widget is visible.
        ASSERT_NE(waitForVisible(window.get(), QLatin1String(Names::screen)), nullptr);
    }
    QLineEdit *field() const { return currentScreen()->findChild<QLineEdit *>(QLatin1String(Names::folderEdit)); }
    QPushButton *completeButton() const
    {
        return currentScreen()->findChild<QPushButton *>(QLatin1String(Names::completeButton));
    }
    QWidget *overlay() const { return currentScreen()->findChild<QWidget *>(QLatin1String(Names::progressOverlay)); }

    void typeFolder(const QString &text)
    {
        // Clearing first makes the typed text replace the field rather than add to it.
        field()->clear();
        QTest::keyClicks(field(), text);
    }

    // Records what the screen shows for every installation state from now
    // on; the screen, connected first, has drawn the state by then.
    void recordProgress()
    {
        // The window is the connection's context, so the slot goes with the window; states other
        // than InstallingBusCli, and moments without an overlay, are skipped.
        QObject::connect(context.busCliCubit, &StateHolderBase::stateChanged, window.get(), [this] {
            if (!context.busCliCubit->is<InstallingBusCli>() || !overlay())
                return;
            auto *bar = overlay()->findChild<QProgressBar *>(QLatin1String(Names::progressBar));
            // Each entry takes the message, the bar's maximum and value, the overlay's visibility
            // and the button's state at that moment.
            shown << ShownProgress{labelText(overlay(), QLatin1String(Names::progressMessage)), bar->maximum(),
                                   bar->value(), !overlay()->isHidden(), completeButton()->isEnabled()};
        });
    }

    // Both load through runTask and give an empty optional when nothing is stored.
    std::optional<TamsoCliModel> storedCli() { return runTask(secureStorage.loadTamsoCli()).data(); }
    std::optional<TamsoCoreModel> storedCore() { return runTask(secureStorage.loadTamsoCore()).data(); }

    QList<ShownProgress> shown;
};

TEST_F(SettingScreenTest, OpensOnTheRecordedFolderWithTheFocusInTheField)
{
    openScreen();
    EXPECT_EQ(labelText(currentScreen(), QLatin1String(Names::heading)), QStringLiteral("Chọn đường dẫn"));
    EXPECT_EQ(field()->text(), stack.installationDir());
    // The cursor sits at the end of the prefilled path, ready to be edited.
    EXPECT_EQ(field()->cursorPosition(), field()->text().size());
    // Focus can arrive after the screen is drawn, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return field()->hasFocus(); }));
    EXPECT_TRUE(overlay()->isHidden());
    EXPECT_EQ(completeButton()->text(), QStringLiteral("Hoàn thành"));

    // Every control is reachable from the keyboard and named for screen readers.
    auto *folderButton = currentScreen()->findChild<QPushButton *>(QLatin1String(Names::folderButton));
    EXPECT_FALSE(field()->accessibleName().isEmpty());
    EXPECT_FALSE(folderButton->accessibleName().isEmpty());
    // Tab order runs field, folder button, complete button.
    EXPECT_EQ(field()->nextInFocusChain(), folderButton);
    EXPECT_EQ(folderButton->nextInFocusChain(), completeButton());
}

TEST_F(SettingScreenTest, FreshFolderIsStoredNormalisedDownloadedAndLeadsToServicePorts)
{
    // The slow release mode lets several progress states be drawn and recorded.
    useReleaseMode(QStringLiteral("slow"));
    openScreen();
    recordProgress();
    // Spaces around, and separators after, the folder are not part of it.
    typeFolder(QStringLiteral("  ") + freshFolder() + QStringLiteral("//  "));
    clickAsOperator(completeButton());

    // While the overlay is up, neither a press where the button lies nor
    // Enter starts anything more.
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay() && !overlay()->isHidden(); }, 10000));
    ASSERT_NE(overlay()->findChild<QWidget *>(QLatin1String(Names::progressCard)), nullptr);
    // Both the second press and Enter during the overlay must start no second download.
    clickAsOperator(completeButton());
    QTest::keyClick(window.get(), Qt::Key_Return);

    ASSERT_TRUE(waitForRoute(QStringLiteral("/service_ports"), 30000)) << currentRoute().toStdString();
    EXPECT_EQ(routeArguments, (QVariantMap{{QStringLiteral("nextToDns"), true}}));
    // Exactly one request reached the server, so the extra press and Enter started nothing.
    EXPECT_EQ(server.requestedPaths().size(), 1);

    const QString folder = freshFolder();
    // The tool folder is the trimmed folder plus "/tamso-bus-cli", with no doubled separator.
    const QString basedCmd = folder + QStringLiteral("/tamso-bus-cli");
    EXPECT_EQ(appInfor.cliInfor->installationDir, folder);
    EXPECT_EQ(appInfor.cliInfor->basedCmd, basedCmd);
    EXPECT_EQ(appInfor.coreInfor->installationDir, folder);
    EXPECT_EQ(appInfor.coreInfor->basedCmd, basedCmd);
    ASSERT_TRUE(storedCli() && storedCore());
    EXPECT_EQ(storedCli()->installationDir, folder);
    EXPECT_EQ(storedCli()->basedCmd, basedCmd);
    EXPECT_EQ(storedCore()->basedCmd, basedCmd);
    // The marker in the folder and the platform pointer both record the new folder.
    EXPECT_TRUE(InstallationPathStorage::isMarkerValid(folder));
    EXPECT_EQ(InstallationPathStorage::_readPointer(platformServices), folder);
    EXPECT_TRUE(QFileInfo::exists(basedCmd + QStringLiteral("/tamso_cli.exe")));

    // The download's percentages filled the bar, rising and below 100; the
    // later steps ran it without one. The button stayed disabled throughout.
    QList<int> percentages;
    QStringList messages;
    for (const ShownProgress &step : std::as_const(shown)) {
        EXPECT_TRUE(step.overlayShown);
        EXPECT_FALSE(step.completeEnabled);
        // Consecutive repeats are folded, so the list shows each phase once, in order.
        if (messages.isEmpty() || messages.last() != step.message)
            messages << step.message;
        if (step.message == InstallingBusCli::downloadingMessage) {
            EXPECT_EQ(step.maximum, 100);
            percentages << step.value;
        } else {
            EXPECT_EQ(step.maximum, 0) << step.message.toStdString();
        }
    }
    EXPECT_EQ(messages, (QStringList{InstallingBusCli::downloadingMessage, InstallingBusCli::extractingMessage,
                                     InstallingBusCli::preparingMessage}));
    // At least three percentages are needed for the rising and in-between checks to mean anything.
    ASSERT_GE(percentages.size(), 3);
    EXPECT_EQ(percentages.first(), 0);
    EXPECT_TRUE(std::is_sorted(percentages.cbegin(), percentages.cend()));
    EXPECT_TRUE(std::any_of(percentages.cbegin(), percentages.cend(), [](int p) { return p > 0 && p < 100; }));
    EXPECT_LT(percentages.last(), 100);
}

TEST_F(SettingScreenTest, BlankPathIsRejectedAndNothingIsStoredOrStarted)
{
    openScreen();
    typeFolder(QStringLiteral("   "));
    // Enter in the field completes the selection like the button.
    QTest::keyClick(field(), Qt::Key_Return);

    QWidget *dialog = waitForVisible(window.get(), QLatin1String(ObjectNames::errorDialog));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(labelText(dialog, QLatin1String(ObjectNames::dialogTitle)), QStringLiteral("Lỗi"));
    EXPECT_EQ(labelText(dialog, QLatin1String(ObjectNames::dialogMessage)), kEmptyPathMessage);
    clickAsOperator(buttonWithText(dialog, QStringLiteral("OK")));
    drainEvents();

    EXPECT_EQ(currentRoute(), QStringLiteral("/setting"));
    // The cubit never left its initial state, and no download or tool call was started.
    EXPECT_TRUE(context.busCliCubit->is<BusCliInitial>());
    EXPECT_FALSE(storedCli());
    EXPECT_FALSE(storedCore());
    EXPECT_EQ(appInfor.cliInfor->installationDir, stack.installationDir());
    EXPECT_TRUE(stack.calls().isEmpty());
    EXPECT_TRUE(server.requestedPaths().isEmpty());
}

TEST_F(SettingScreenTest, ChosenFolderFillsTheFieldAndPointsTheRecordsAtItWithoutStoring)
{
    openScreen();
    auto *folderButton = currentScreen()->findChild<QPushButton *>(QLatin1String(Names::folderButton));

    // Cancelling changes nothing.
    fileChooser.queueAnswer(std::nullopt);
    clickAsOperator(folderButton);
    drainEvents();
    EXPECT_EQ(field()->text(), stack.installationDir());
    EXPECT_EQ(appInfor.cliInfor->basedCmd, stack.basedCmd());
    EXPECT_EQ(appInfor.coreInfor->basedCmd, stack.basedCmd());

    const QString chosen = stack.rootDir() + QStringLiteral("/chosen");
    fileChooser.queueAnswer(chosen);
    // The button answers the keyboard too.
    folderButton->setFocus();
    QTest::keyClick(folderButton, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field()->text() == chosen; }));
    // The chooser was asked once for each press, with the same "folder: " question.
    EXPECT_EQ(fileChooser.questions(), (QStringList{QStringLiteral("folder: "), QStringLiteral("folder: ")}));
    EXPECT_EQ(appInfor.cliInfor->installationDir, chosen);
    EXPECT_EQ(appInfor.cliInfor->basedCmd, chosen + QStringLiteral("/tamso-bus-cli"));
    EXPECT_EQ(appInfor.coreInfor->installationDir, chosen);
    EXPECT_EQ(appInfor.coreInfor->basedCmd, chosen + QStringLiteral("/tamso-bus-cli"));
    // The choice changes the in-memory records only; nothing is stored and no folder is created.
    EXPECT_FALSE(storedCli());
    EXPECT_FALSE(QFileInfo::exists(chosen));
}

TEST_F(SettingScreenTest, NonEmptyPackageFolderAsksOnlyForAForeignFolder)
{
    // A foreign folder that already holds a non-empty unpack folder: the
    // dialog, and the flow back to its start without a download.
    const QString foreign = stack.rootDir() + QStringLiteral("/foreign");
    // A leftover file makes the versioned unpack folder non-empty.
    writeFile(foreign + QStringLiteral("/tamso-bus-cli_0.5.5/left_over.txt"), "old");
    openScreen();
    typeFolder(foreign);
    clickAsOperator(completeButton());

    QWidget *dialog = waitForVisible(window.get(), QLatin1String(Names::nonEmptyFolderDialog));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(labelText(dialog, QLatin1String(ObjectNames::dialogTitle)), QStringLiteral("Thư mục cài đặt"));
    EXPECT_EQ(labelText(dialog, QLatin1String(ObjectNames::dialogMessage)),
              QStringLiteral("Thư mục đã tồn tại và không rỗng (bản cài cũ). Chọn thư mục khác hoặc xử lý nội dung "
                             "trước khi tải Tamso CLI."));
    EXPECT_TRUE(context.busCliCubit->is<DirectoryExistNotEmpty>());
    clickAsOperator(buttonWithText(dialog, QStringLiteral("OK")));
    // Closing the dialog returns the cubit to its initial state and enables the button again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.busCliCubit->is<BusCliInitial>(); }));
    EXPECT_EQ(currentRoute(), QStringLiteral("/setting"));
    EXPECT_TRUE(completeButton()->isEnabled());
    EXPECT_TRUE(server.requestedPaths().isEmpty());

    // Another foreign folder asks as well; Escape closes the dialog like its button.
    const QString otherForeign = stack.rootDir() + QStringLiteral("/other foreign");
    writeFile(otherForeign + QStringLiteral("/tamso-bus-cli_0.5.5/left_over.txt"), "old");
    typeFolder(otherForeign);
    clickAsOperator(completeButton());
    dialog = waitForVisible(window.get(), QLatin1String(Names::nonEmptyFolderDialog));
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.busCliCubit->is<BusCliInitial>(); }));

    // A folder this program installed before is used as it is.
    const QString previous = stack.rootDir() + QStringLiteral("/previous");
    // Saving marks this folder as one this program installed, so its leftover contents do not
    // trigger the dialog.
    InstallationPathStorage::save(platformServices, previous);
    writeFile(previous + QStringLiteral("/tamso-bus-cli_0.5.5/left_over.txt"), "old");
    typeFolder(previous);
    clickAsOperator(completeButton());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/service_ports"), 30000));
    // The previous folder still downloads once.
    EXPECT_EQ(server.requestedPaths().size(), 1);
    EXPECT_EQ(appInfor.cliInfor->basedCmd, previous + QStringLiteral("/tamso-bus-cli"));
}

TEST_F(SettingScreenTest, RunningServicesSkipToDnsUnlessPublicTomlIsIllDefined)
{
    // The tool is already in the recorded folder and both services run.
    stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("running"));
    stack.setServiceStatus(QStringLiteral("mosquitto"), QStringLiteral("running"));
    // public.toml lacks the tamso_core section, so reading it is expected to fail.
    stack.writePublicToml(QStringLiteral("[postgres]\ndbport = 5550\n[mosquitto]\nport = 2220\n"));
    openScreen();
    clickAsOperator(completeButton());

    QWidget *dialog = waitForVisible(window.get(), QLatin1String(ObjectNames::errorDialog), 30000);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(labelText(dialog, QLatin1String(ObjectNames::dialogTitle)), QStringLiteral("Invalid configuration"));
    // The expected message is built from the same exception with the list of missing keys, so the
    // two wordings cannot drift apart.
    EXPECT_EQ(labelText(dialog, QLatin1String(ObjectNames::dialogMessage)),
              PublicTomlIllDefinedException({QStringLiteral("tamso_core"), QStringLiteral("tamso_core.port"),
                                             QStringLiteral("tamso_core.mqtt_port"),
                                             QStringLiteral("tamso_core.mqtt_mask_port"),
                                             QStringLiteral("tamso_core.app_url")})
                  .userMessage());
    clickAsOperator(buttonWithText(dialog, QStringLiteral("OK")));
    drainEvents();
    EXPECT_EQ(currentRoute(), QStringLiteral("/setting"));
    EXPECT_TRUE(server.requestedPaths().isEmpty());

    // Mended, the same press goes on to the DNS step with the ports taken over.
    writePublicTomlPorts(5551, 2221, 12346);
    // The button comes back once the error has been handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return completeButton()->isEnabled(); }));
    clickAsOperator(completeButton());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/dns_port"), 30000));
    const auto ports = runTask(secureStorage.loadAppPortConfig()).data();
    ASSERT_TRUE(ports);
    EXPECT_EQ(ports->postgresPort, 5551);
    EXPECT_EQ(ports->uplinkPort, 2221);
}

TEST_F(SettingScreenTest, DownloadFailureIsToldAtTheBottomAndThePressCanBeRepeated)
{
    // The not-found mode makes the download answer with HTTP 404.
    useReleaseMode(QStringLiteral("not-found"));
    openScreen();
    typeFolder(freshFolder());
    clickAsOperator(completeButton());

    ASSERT_TRUE(QTest::qWaitFor([&] { return context.busCliCubit->is<BusCliError>(); }, 30000));
    QLabel *notice = visibleNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->text().startsWith(QStringLiteral("Download or Extract Tamso CLI failed: HTTP Error: 404")))
        << notice->text().toStdString();
    EXPECT_EQ(notice->property("tone").toString(), QStringLiteral("failure"));
    EXPECT_TRUE(overlay()->isHidden());
    EXPECT_TRUE(completeButton()->isEnabled());
    EXPECT_EQ(currentRoute(), QStringLiteral("/setting"));

    // An empty mode restores a normal release, so the repeated press succeeds.
    useReleaseMode(QString());
    clickAsOperator(completeButton());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/service_ports"), 30000));
}

TEST_F(SettingScreenTest, ClosedWhileTheNextStepIsLookedUpItShowsNothingAfterwards)
{
    // Ready tool, both services running and an unusable public.toml: the
    // screen would show "Invalid configuration", but is closed meanwhile.
    stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("running"));
    stack.setServiceStatus(QStringLiteral("mosquitto"), QStringLiteral("running"));
    stack.writePublicToml(QStringLiteral("[postgres]\ndbport = 5550\n"));
    // Delaying the data service's status look-up by 1500 ms keeps the next-step look-up running
    // while the screen is left.
    SimulatedFault slowStatus;
    slowStatus.argsPrefix = QStringList{QStringLiteral("--status"), QStringLiteral("mosquitto")};
    slowStatus.delayMs = 1500;
    stack.addFault(slowStatus);
    openScreen();
    clickAsOperator(completeButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.busCliCubit->is<CliPackageReady>(); }, 30000));
    // The log line is not there yet, so the screen is left before public.toml has been judged.
    ASSERT_FALSE(logText().contains(QStringLiteral("public.toml is ill-defined")));
    navigate(QStringLiteral("/loading"));

    // The look-up ends (public.toml is read and found wanting) after the screen
    // is gone; what follows the reading runs without waiting, and what it
    // posts runs in the drain.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logText().contains(QStringLiteral("public.toml is ill-defined")); },
                                30000));
    drainEvents();
    EXPECT_EQ(currentRoute(), QStringLiteral("/loading"));
    EXPECT_EQ(visibleDialog(), nullptr);
    EXPECT_EQ(visibleNotice(), nullptr);
}

} // namespace
