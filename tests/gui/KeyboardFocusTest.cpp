/*
 * Checks keyboard focus across the shell's screens and dialogs. It checks which control each
 * screen focuses when opened and that focus goes back to the earlier widget when a dialog closes.
 * It checks that Escape still closes the side menu after the log panel, that every Tab stop looks
 * different when focused, and that no key reaches a screen disabled under the busy overlay.
 * Dialogs are closed by answering with one of their button labels. The Tab walk relies on
 * showsFocus comparing two renderings of each stop.
 */
#include "AllScreensTestFixture.h"

#include "home/data/bus_cli/ProcessRunner.h"
#include "home/presentation/dns_port/DnsPortObjectNames.h"
#include "home/presentation/fleet/FleetObjectNames.h"
#include "home/presentation/kepware/KepwareDevicesObjectNames.h"
#include "home/presentation/login/LoginObjectNames.h"
#include "home/presentation/service_ports/ServicePortsObjectNames.h"
#include "home/presentation/setting/SettingObjectNames.h"
#include "home/presentation/shell/BusyOverlay.h"
#include "home/presentation/shell/SideMenu.h"

#include <QCloseEvent>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

using namespace gui_test;

class KeyboardFocusTest : public AllScreensTestFixture
{
protected:
    // Presses `button` of the open dialog named `name` and waits until it is gone.
    void closeDialog(const char *name, const QString &button)
    {
        QWidget *dialog = waitForVisible(window.get(), QLatin1String(name));
        ASSERT_NE(dialog, nullptr) << name;
        // The focus must already be inside the dialog before it is answered; a failure names the
        // widget that holds it instead.
        EXPECT_TRUE(dialog->isAncestorOf(focused())) << describe(focused()).toStdString();
        answer(dialog, button);
    }

    // Whether `widget` looks different with the focus than without it.
    static bool showsFocus(QWidget *widget)
    {
        // Rendered while the widget is the current Tab stop, then again after its focus is
        // cleared.
        const QImage withFocus = widget->grab().toImage();
        widget->clearFocus();
        const QImage withoutFocus = widget->grab().toImage();
        // Gives the focus back with the Tab reason, so the next Tab in stopsShowingNoFocus moves
        // on from this widget.
        widget->setFocus(Qt::TabFocusReason);
        return withFocus != withoutFocus;
    }

    // Goes round the Tab stops of the window from where the focus is now and
    // names those that show no focus, prefixed with `where`.
    QStringList stopsShowingNoFocus(const QString &where)
    {
        QStringList hidden;
        QList<QWidget *> visited;
        // The cap of 100 presses ends the walk even if the focus never comes back to a stop
        // already visited.
        for (int step = 0; step < 100; ++step) {
            press(Qt::Key_Tab);
            QWidget *stop = focused();
            // A Tab that leaves no widget focused is reported once and ends the walk for this
            // place.
            if (!stop) {
                hidden << where + QStringLiteral(": Tab leaves nothing focused");
                break;
            }
            // Meeting a visited stop means the Tab order has wrapped round, so each stop is
            // checked once.
            if (visited.contains(stop))
                break;
            visited << stop;
            if (!showsFocus(stop))
                hidden << where + QStringLiteral(": ") + describe(stop);
        }
        return hidden;
    }
};

// The widget at `path` below `root`, each name one level of children.
QWidget *findPath(QWidget *root, const QStringList &path)
{
    QWidget *at = root;
    for (const QString &name : path) {
        // Each name is looked up with findChild's default recursive search below the widget found
        // for the previous name; once a name is not found, the rest are skipped and null is
        // returned.
        at = at ? at->findChild<QWidget *>(name) : nullptr;
    }
    return at;
}

TEST_F(KeyboardFocusTest, EachScreenOpensOnItsFirstControl)
{
    const struct
    {
        QString route;
        QStringList control;
    } screens[] = {
        {QStringLiteral("/setting"), {QLatin1String(SettingObjectNames::folderEdit)}},
        {QStringLiteral("/login"), {QLatin1String(LoginObjectNames::userNameEdit)}},
        {QStringLiteral("/dns_port"), {QLatin1String(DnsPortObjectNames::dnsEdit)}},
        {QStringLiteral("/service_ports"),
         {QLatin1String(ServicePortsObjectNames::databasePortField), QLatin1String(ServicePortsObjectNames::portEdit)}},
        // Not the start button: a stray Enter must not start the plant.
        {QStringLiteral("/home"), {QLatin1String(HomeObjectNames::configureDnsButton)}},
        // The action buttons are hidden while the devices load.
        {QStringLiteral("/kepware"), {QLatin1String(KepwareDevicesObjectNames::refreshButton)}},
        {QStringLiteral("/fleet"), {QLatin1String(FleetObjectNames::filterEdit)}},
    };
    for (const auto &screen : screens) {
        openRoute(screen.route);
        QWidget *expected = findPath(currentScreen(), screen.control);
        ASSERT_NE(expected, nullptr) << screen.route.toStdString();
        EXPECT_EQ(focused(), expected) << screen.route.toStdString() << ": " << describe(focused()).toStdString();
    }
}

TEST_F(KeyboardFocusTest, TheFocusReturnsWhereItWasWhenADialogCloses)
{
    openRoute(QStringLiteral("/login"));
    auto *password = findVisible<QLineEdit>(window.get(), QLatin1String(LoginObjectNames::passwordEdit));
    ASSERT_NE(password, nullptr);
    clickAsOperator(password);
    ASSERT_EQ(focused(), password);

    // A close event sent to the main window brings up the close question; answering No keeps the
    // window and must put the focus back on the password edit.
    QCloseEvent close;
    QApplication::sendEvent(window.get(), &close);
    closeDialog(ObjectNames::closeRequestDialog, QStringLiteral("No"));
    EXPECT_EQ(focused(), password) << describe(focused()).toStdString();

    // Through the side menu, which closes before its dialog opens.
    openMenu();
    clickAsOperator(menuEntry(ObjectNames::actionUninstall));
    closeDialog(ObjectNames::uninstallDialog, QStringLiteral("Hủy"));
    EXPECT_EQ(focused(), password) << describe(focused()).toStdString();
}

TEST_F(KeyboardFocusTest, AfterTheLogPanelEscapeStillClosesTheMenu)
{
    openRoute(QStringLiteral("/home"));
    openMenu();
    ASSERT_TRUE(shell->sideMenu()->isOpen());
    clickAsOperator(menuEntry(ObjectNames::actionSeeLogs));
    closeDialog(ObjectNames::logPanel, QStringLiteral("Hoàn thành"));
    // The menu must still be open here, so the Escape below is a test of the menu and not of one
    // that had already closed.
    ASSERT_TRUE(shell->sideMenu()->isOpen());

    press(Qt::Key_Escape);
    EXPECT_FALSE(shell->sideMenu()->isOpen()) << describe(focused()).toStdString();
}

TEST_F(KeyboardFocusTest, EveryTabStopShowsTheFocus)
{
    // Findings from every route, the side menu, the log panel and the uninstall dialog are
    // gathered and compared once, so one run reports every stop that shows no focus.
    QStringList hidden;
    for (const QString &route : kRoutes) {
        openRoute(route);
        hidden << stopsShowingNoFocus(route);
    }

    openMenu();
    // Walked while the menu is open, before one of its entries opens the log panel.
    hidden << stopsShowingNoFocus(QStringLiteral("side menu"));
    clickAsOperator(menuEntry(ObjectNames::actionSeeLogs));
    ASSERT_NE(waitForVisible(window.get(), QLatin1String(ObjectNames::logPanel)), nullptr);
    hidden << stopsShowingNoFocus(QStringLiteral("log panel"));
    answer(findVisible(window.get(), QLatin1String(ObjectNames::logPanel)), QStringLiteral("Hoàn thành"));

    clickAsOperator(menuEntry(ObjectNames::actionUninstall));
    ASSERT_NE(waitForVisible(window.get(), QLatin1String(ObjectNames::uninstallDialog)), nullptr);
    hidden << stopsShowingNoFocus(QStringLiteral("uninstall dialog"));
    answer(findVisible(window.get(), QLatin1String(ObjectNames::uninstallDialog)), QStringLiteral("Hủy"));

    EXPECT_EQ(hidden, QStringList());
}

TEST_F(KeyboardFocusTest, UnderTheBusyOverlayAfterLogoutNoKeyReachesTheScreen)
{
    openRoute(QStringLiteral("/home"));
    // The runner is busy with a command that ends when the test says
    // so: the logout waits behind it, under the busy overlay.
    QTemporaryDir gate;
    const QString release = gate.filePath(QStringLiteral("release"));
    // The script polls every 0.02 seconds until the file named by its first argument exists; the
    // extra "sh" fills $0, so the release path becomes $1.
    const CommandLine holding = CommandLine(QStringLiteral("sh"))
                                    .arg(QStringLiteral("-c"))
                                    .arg(QStringLiteral("while [ ! -e \"$1\" ]; do sleep 0.02; done"))
                                    .arg(QStringLiteral("sh"))
                                    .arg(release);
    // Held and only awaited at the end, so the runner stays occupied while the logout is
    // requested.
    QCoro::Task<ProcessResult> held = processRunner.run(holding);

    openMenu();
    clickAsOperator(menuEntry(ObjectNames::actionLogout));
    ASSERT_TRUE(shell->busyOverlay()->isBusy());
    // A QPointer, so the checks after the logout can tell whether the screen was deleted in the
    // meantime.
    const QPointer<QWidget> screen = currentScreen();
    EXPECT_FALSE(screen->isEnabled());
    QStringList reached;
    // Thirty Tab presses; any focus that lands inside the disabled screen is recorded by name.
    for (int step = 0; step < 30; ++step) {
        press(Qt::Key_Tab);
        if (screen->isAncestorOf(focused()))
            reached << describe(focused());
    }
    EXPECT_EQ(reached, QStringList());
    EXPECT_TRUE(shell->busyOverlay()->isBusy());

    // Creating the release file ends the script's loop; runTask then waits for the held command,
    // after which the queued logout can go on.
    QFile releaseFlag(release);
    ASSERT_TRUE(releaseFlag.open(QIODevice::WriteOnly));
    releaseFlag.close();
    test_support::runTask(std::move(held));
    // Here the logout fails (no known folders); the screen stays and is usable again.
    ASSERT_TRUE(eventually([&] { return !shell->busyOverlay()->isBusy(); }));
    ASSERT_FALSE(screen.isNull());
    EXPECT_TRUE(screen->isEnabled());
}

} // namespace
