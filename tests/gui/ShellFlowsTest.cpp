// The root shell over a simulated stack: where it starts after the sign-in,
// and what it does with the application state holder's results.
#include "FirstPaintRecorder.h"
#include "GuiTestSupport.h"
#include "ShellWindow.h"
#include "common/ConnectivityService.h"
#include "home/logic/bus_cli/BusCliCubit.h"
#include "home/logic/connectivity/ConnectivityCubit.h"
#include "home/logic/tamso/TamsoCubit.h"
#include "home/presentation/ObjectNames.h"
#include "home/presentation/dialogs/AppDialog.h"
#include "home/presentation/dialogs/FileChooser.h"
#include "home/presentation/shell/BusyOverlay.h"
#include "home/presentation/shell/RootShell.h"
#include "home/presentation/shell/Router.h"
#include "home/presentation/shell/SideMenu.h"
#include "home/presentation/widgets/NoticeBar.h"
#include "platform/PlatformServices.h"
#include "support/FakeNetworkLink.h"
#include "support/EventLoopMarkers.h"
#include "support/PlatformFakes.h"
#include "support/StackTestFixture.h"
#include "support/TaskTestHelpers.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>

namespace {

using namespace gui_test;
using namespace std::chrono_literals;
using test_support::runTask;

// Runs the root shell over the simulated stack that the base fixture provides. It adds platform
// fakes rooted in a temporary program folder, a connectivity service, dialog and file-chooser
// objects, and the main window that owns the shell.
class ShellFlowsTest : public test_support::StackTestFixture
{
protected:
    // The probe passed to the connectivity service always completes with true, so the internet
    // check reports connected without any lookup.
    ShellFlowsTest()
        : connectivity(&link, QStringLiteral("probe.invalid"), [](QString) -> QCoro::Task<bool> { co_return true; })
    {
        // The fake process path puts the running program inside `programDir`, so whatever the
        // shell derives from the program's location lands in the temporary folder.
        auto processInfo = std::make_unique<test_support::FakeProcessInfo>();
        processInfo->path = (programDir.path() + QStringLiteral("/tamso_dozi")).toStdString();
        platformServices.processInfo = std::move(processInfo);
        // The cache and support folders both point at the same temporary folder, and the filled-in
        // struct is copied into the services.
        test_support::FakeKnownFolders folders;
        folders.cache = programDir.path().toStdString();
        folders.support = programDir.path().toStdString();
        platformServices.knownFolders = std::make_unique<test_support::FakeKnownFolders>(folders);
        // Starts from the base fixture's bindings and replaces only the platform and the exit
        // hook, so storage, process runner and stack stay shared with the test.
        shellBindings = bindings();
        shellBindings.platform = &platformServices;
        // The installation folder's pointer file lives beside the program.
        shellBindings.programExit = &programExit;
    }

    void TearDown() override
    {
        // Destroying the window first also destroys the shell and its screens, so no screen can
        // still be reacting while the rest is torn down.
        window.reset();
        // Lets deferred deletions and queued signals from that teardown run.
        drainEvents();
        // The screens' commands still running end before this test's objects go.
        // A closed screen's step may still queue one more command when it
        // resumes, hence two rounds.
        stack.clearFaults();
        // Faults were cleared just before this, so any delayed or failing commands still pending
        // run without the injected delays or errors.
        for (int round = 0; round < 2; ++round) {
            test_support::finishCommandsAskedSoFar(processRunner);
            drainEvents();
        }
    }

    // Records as a finished installation stores them: the user, and the CLI
    // record pointing at the simulated installation.
    void storeInstallation()
    {
        // A user with an id plus the CLI and core records is what makes the boot treat the machine
        // as installed.
        UserModel user;
        user.userId = QStringLiteral("corvalind");
        // An ASSERT inside a helper only returns from the helper, so a failed save stops the setup
        // here while the calling test keeps running.
        ASSERT_TRUE(runTask(secureStorage.saveCurrentUser(user)).isSuccess());
        ASSERT_TRUE(runTask(secureStorage.saveTamsoCli(*appInfor.cliInfor)).isSuccess());
        ASSERT_TRUE(runTask(secureStorage.saveTamsoCore(TamsoCoreModel{})).isSuccess());
    }

    // When `holdersAfterFirstPaint` is true, the state holders start only after the window first
    // paints rather than during `start()`.
    void startShell(bool holdersAfterFirstPaint = false)
    {
        RootShell::Services services;
        services.startHoldersAfterFirstPaint = holdersAfterFirstPaint;
        services.flows = ScreenFlows(shellBindings);
        services.connectivity = &connectivity;
        services.appDialog = &appDialog;
        services.fileChooser = &fileChooser;
        // Exit requests are swallowed so that a route ending the program cannot end the test
        // process.
        services.exitProgram = [](QWidget *) {};
        // The uninstall pause is shortened to 1 ms so that the uninstall flow finishes quickly.
        services.uninstallPause = 1ms;
        // The shell becomes the window's central widget, so `shell` is non-owning and dangles once
        // `window` is reset.
        shell = showShellInWindow(services, window);
        shell->start();
    }

    // The first route after "/loading".
    QString firstRoute()
    {
        // Waits up to 20 s, running the event loop, for the router to leave "/loading".
        const bool left =
            QTest::qWaitFor([&] { return shell->router()->currentRoute() != QLatin1String("/loading"); }, 20000);
        // The sentinel matches no real route, so a boot that never leaves loading fails
        // comparisons with a readable value.
        return left ? shell->router()->currentRoute() : QStringLiteral("<still loading>");
    }

    QTemporaryDir programDir;
    platform::PlatformServices platformServices;
    test_support::RecordingProgramExit programExit;
    AppBindings shellBindings;
    test_support::FakeNetworkLink link;
    ConnectivityService connectivity;
    AppDialog appDialog;
    FileChooser fileChooser;
    // Declared after the dialogs and connectivity service, so it is destroyed before them and the
    // shell never outlives objects it points at.
    std::unique_ptr<QMainWindow> window;
    RootShell *shell = nullptr;
};

// With nothing stored, the boot has no installation to resume and goes to the folder screen.
TEST_F(ShellFlowsTest, FirstStartOnAnEmptyMachineOpensTheFolderScreen)
{
    startShell();
    EXPECT_EQ(firstRoute(), QStringLiteral("/setting"));
}

TEST_F(ShellFlowsTest, StartedAfterTheFirstPaintTheLoadingScreenShowsBeforeAnythingIsReadOrChecked)
{
    // The holders are deferred and the event loop has not turned yet, so the route is still
    // "/loading" and nothing has been emitted.
    startShell(true);
    // Nothing has painted or run yet: the event loop has not turned.
    std::vector<QString> events;
    gui_test::FirstPaintRecorder recorder(window.get(), &events);
    // Using the shell as receiver drops these connections when the shell is destroyed, before
    // `events` goes out of scope.
    QObject::connect(shell->context().tamsoCubit, &StateHolderBase::stateChanged, shell,
                     [&events] { events.push_back(QStringLiteral("application state")); });
    QObject::connect(shell->context().connectivityCubit, &StateHolderBase::stateChanged, shell,
                     [&events] { events.push_back(QStringLiteral("connectivity state")); });
    EXPECT_EQ(shell->router()->currentRoute(), QStringLiteral("/loading"));
    EXPECT_EQ(firstRoute(), QStringLiteral("/setting"));
    ASSERT_FALSE(events.empty());
    // A first entry of "painted" proves that neither holder changed state before the loading
    // screen was on screen.
    EXPECT_EQ(events.front(), QStringLiteral("painted"));
}

TEST_F(ShellFlowsTest, TheBootRoutingFollowsWhatIsStoredAndRunning)
{
    struct Row
    {
        const char *name;
        bool portsStored;
        bool servicesRun;
        const char *coreStatus;
        const char *route;
    };
    // Each row combines stored ports, service states and the core status, and gives the first
    // route the boot should pick.
    const Row rows[] = {
        {"ports not stored, services stopped", false, false, "stopped", "/installation_prepare"},
        {"ports not stored, services running", false, true, "stopped", "/dns_port"},
        {"ports stored, core stopped", true, false, "stopped", "/dns_port"},
        {"ports stored, core running", true, true, "running", "/home"},
    };
    // The tool's configuration, from which ports are seeded.
    stack.writePublicToml(SimulatedStack::defaultPublicTomlText());
    for (const Row &row : rows) {
        // Clears the secret store between rows; otherwise ports seeded in one row would count as
        // stored in the next.
        secretStore.values.clear();
        storeInstallation();
        if (row.portsStored)
            storeFreePorts();
        // Both services share one status per row, so "services running" means postgres and
        // mosquitto together.
        for (const char *service : {"postgres", "mosquitto"})
            stack.setServiceStatus(QLatin1String(service),
                                   row.servicesRun ? QStringLiteral("running") : QStringLiteral("stopped"));
        stack.setServiceStatus(QStringLiteral("tamso-core"), QLatin1String(row.coreStatus));
        // `startShell` replaces the window each time, and the previous one was already reset at
        // the end of the last row.
        startShell();
        EXPECT_EQ(firstRoute(), QLatin1String(row.route)) << row.name;
        // Only the row without stored ports but with running services seeds ports from
        // public.toml; the expected 5550 and 12345 come from the default text written above.
        if (!row.portsStored && row.servicesRun) {
            // Seeding stored the ports of public.toml.
            const auto seeded = runTask(secureStorage.loadAppPortConfig());
            ASSERT_TRUE(seeded.data());
            EXPECT_EQ(seeded.data()->postgresPort, 5550);
            EXPECT_EQ(seeded.data()->downlinkPort, 12345);
        }
        // Tears the shell down before the next row changes the stack under it.
        window.reset();
        drainEvents();
    }
}

TEST_F(ShellFlowsTest, AnUnusablePublicTomlWhileSeedingShowsTheErrorThenTheFolderScreen)
{
    storeInstallation();
    stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("running"));
    stack.setServiceStatus(QStringLiteral("mosquitto"), QStringLiteral("running"));
    // This public.toml holds only a postgres port, which is not enough to seed from.
    stack.writePublicToml(QStringLiteral("[postgres]\ndbport = 5550\n"));
    startShell();

    QWidget *dialog = waitForVisible(window.get(), QLatin1String(ObjectNames::errorDialog), 20000);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(labelText(dialog, QLatin1String(ObjectNames::dialogTitle)), QStringLiteral("Invalid configuration"));
    EXPECT_TRUE(labelText(dialog, QLatin1String(ObjectNames::dialogMessage))
                    .startsWith(QStringLiteral("Configuration file public.toml is ill-defined.")));
    // Routing waits on the dialog: while it is open, the shell stays on the loading screen.
    EXPECT_EQ(shell->router()->currentRoute(), QStringLiteral("/loading"));
    clickAsOperator(buttonWithText(dialog, QStringLiteral("OK")));
    EXPECT_EQ(firstRoute(), QStringLiteral("/setting"));
}

TEST_F(ShellFlowsTest, TheBusyOverlayCoversTheScreenWhileTheApplicationHolderWorks)
{
    storeInstallation();
    startShell();
    // Waits out "/loading" so that the later route checks start from a settled boot.
    firstRoute();
    // The installation progress screen readies the tool and moves on first.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return shell->router()->currentRoute() != QLatin1String("/installation_prepare"); }, 30000));
    // A stop that takes a while keeps the holder busy.
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("running"));
    // Any `tamso_cli.exe` call whose arguments begin with `--status` is held back 300 ms, long
    // enough for the overlay to be seen.
    SimulatedFault slow;
    slow.program = QStringLiteral("tamso_cli.exe");
    slow.argsPrefix = QStringList{QStringLiteral("--status")};
    slow.delayMs = 300;
    stack.addFault(slow);
    shell->sideMenu()->logoutAction()->trigger();
    // Busy must show while the delayed command is pending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->busyOverlay()->isBusy(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->router()->currentRoute() == QLatin1String("/setting"); }, 20000));
    // Once the logout has reached "/setting", the overlay must have cleared again.
    EXPECT_FALSE(shell->busyOverlay()->isBusy());
}

TEST_F(ShellFlowsTest, TheUninstallAsksForThePasswordAndAcceptsItWithSurroundingSpaces)
{
    storeInstallation();
    startShell();
    firstRoute();
    // Keeps notices up for 5 s so the failure notice is still visible when checked.
    shell->noticeBar()->setDurationOverride(5000ms);
    shell->sideMenu()->uninstallAction()->trigger();
    QWidget *dialog = waitForVisible(window.get(), QLatin1String(ObjectNames::uninstallDialog));
    ASSERT_NE(dialog, nullptr);
    auto *password = dialog->findChild<QLineEdit *>(QLatin1String(ObjectNames::uninstallPasswordEdit));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    QTest::keyClicks(password, QStringLiteral("wrong"));
    clickAsOperator(buttonWithText(dialog, QStringLiteral("Gỡ cài đặt")));
    // A rejected password leaves the dialog open and reports only through the notice bar.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(shell->noticeBar()->text(), QStringLiteral("Mật khẩu không đúng!"));
    EXPECT_EQ(shell->noticeBar()->kind(), NoticeBar::Kind::Failure);
    EXPECT_TRUE(shell->noticeBar()->isVisible());

    password->clear();
    // The spaces around the entry must not cause a rejection.
    QTest::keyClicks(password, QStringLiteral("  erase_orchardfox  "));
    clickAsOperator(buttonWithText(dialog, QStringLiteral("Gỡ cài đặt")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->router()->currentRoute() == QLatin1String("/setting"); }, 20000));
    // The uninstall ran through the installer holder and finished before the route changed.
    EXPECT_TRUE(shell->context().busCliCubit->is<UninstallCliDone>());
    // Opened again, the field is empty.
    shell->sideMenu()->uninstallAction()->trigger();
    dialog = waitForVisible(window.get(), QLatin1String(ObjectNames::uninstallDialog));
    ASSERT_NE(dialog, nullptr);
    // Reopening shows a fresh, empty field, not the previous entry.
    EXPECT_TRUE(dialog->findChild<QLineEdit *>(QLatin1String(ObjectNames::uninstallPasswordEdit))->text().isEmpty());
}

TEST_F(ShellFlowsTest, InstallerErrorsAboutTheDatabaseAreCriticalDialogsOthersAreNotices)
{
    storeInstallation();
    startShell();
    firstRoute();
    shell->noticeBar()->setDurationOverride(5000ms);
    BusCliCubit *installer = shell->context().busCliCubit;

    // The database cannot be initialised: the tool says why on standard error.
    stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("uninitialized"));
    // Commands whose arguments start with "-r postgres" fail and print the given text on standard
    // error.
    SimulatedFault damaged = test_support::failingCommand({QStringLiteral("-r"), QStringLiteral("postgres")});
    damaged.standardError = QStringLiteral("PostgreSQL data folder is damaged\n");
    stack.addFault(damaged);
    // `runTask` drives the coroutine to completion, so the holder's state is final when it
    // returns.
    runTask(installer->startServicesWithReconfigure());
    QWidget *dialog = waitForVisible(window.get(), QLatin1String(ObjectNames::criticalErrorDialog));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(labelText(dialog, QLatin1String(ObjectNames::dialogTitle)), QStringLiteral("Lỗi nghiêm trọng"));
    EXPECT_TRUE(labelText(dialog, QLatin1String(ObjectNames::dialogMessage))
                    .endsWith(QStringLiteral("\n\nVui lòng liên hệ nhà phát triển TamsoDozi để được hỗ trợ.")));
    // A press outside does not dismiss it.
    QWidget *shade = window->childAt(QPoint(5, 5));
    QTest::mouseClick(shade, Qt::LeftButton, {}, shade->mapFrom(window.get(), QPoint(5, 5)));
    EXPECT_TRUE(dialog->isVisible());
    clickAsOperator(buttonWithText(dialog, QStringLiteral("OK")));

    // Any other failure is a red notice.
    stack.clearFaults();
    stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("running"));
    stack.setServiceStatus(QStringLiteral("mosquitto"), QStringLiteral("stopped"));
    stack.addFault(test_support::failingCommand({QStringLiteral("-s"), QStringLiteral("mosquitto")}));
    runTask(installer->startServicesWithReconfigure());
    // `get_if` yields null unless the holder ended in `BusCliError`, and the ASSERT then stops
    // before the message is read.
    const auto *error = std::get_if<BusCliError>(&installer->state());
    ASSERT_NE(error, nullptr);
    // The notice shows the holder's error message unchanged.
    EXPECT_EQ(shell->noticeBar()->text(), error->message);
    EXPECT_EQ(shell->noticeBar()->kind(), NoticeBar::Kind::Failure);
}

} // namespace
