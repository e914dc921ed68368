/*
 * Exercises the root shell window through events, clicks and accessors: close requests, the hide
 * button, the menu footer, the log panel, the support bundle, the busy overlay, the router, the
 * tray icon and the notice bar. Every test except the tray test builds the shell with createShell;
 * the tray test builds a TrayController alone. Dialogs are found by object name with
 * waitForVisible and answered by button text. Their closing is awaited through a QPointer that
 * becomes null once the dialog is deleted. Save paths are queued on fileChooser before a save
 * starts, so the Save buttons get a path without an operator.
 */
#include "ShellTestFixture.h"

#include "GuiTestSupport.h"
#include "common/OperationLogFile.h"
#include "home/presentation/ObjectNames.h"
#include "home/presentation/shell/BusyOverlay.h"
#include "home/presentation/shell/Router.h"
#include "home/presentation/shell/SideMenu.h"
#include "home/presentation/shell/TrayController.h"
#include "home/presentation/widgets/Cover.h"
#include "home/presentation/widgets/NoticeBar.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

using namespace gui_test;
using namespace std::chrono_literals;

class RootShellTest : public ShellTestFixture
{};

// Each close event is refused, and a question opens. A second close while the question is open
// adds no second dialog. After "No" the window stays; after "Yes" it hides. Both times
// exitRequests stays 0, so the app never ends.
TEST_F(RootShellTest, AskedToCloseItHidesOnlyAfterYesAndNeverEnds)
{
    createShell();
    for (const QString &answer : {QStringLiteral("No"), QStringLiteral("Yes")}) {
        QCloseEvent close;
        QApplication::sendEvent(window.get(), &close);
        EXPECT_FALSE(close.isAccepted());
        QWidget *dialog = waitForVisible(window.get(), QLatin1String(ObjectNames::closeRequestDialog));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(labelText(dialog, QLatin1String(ObjectNames::dialogTitle)),
                  QStringLiteral("Are you sure you want to close this window?"));
        // A second close request while the question is open asks nothing more.
        QCloseEvent again;
        QApplication::sendEvent(window.get(), &again);
        EXPECT_EQ(window->findChildren<QWidget *>(QLatin1String(ObjectNames::closeRequestDialog)).size(), 1);

        // Kept before the click because the dialog is deleted afterwards; the QPointer turning
        // null marks that deletion.
        const QPointer<QWidget> closing(dialog);
        clickAsOperator(buttonWithText(dialog, answer));
        ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }));
    }
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(exitRequests, 0);
}

// The caption's hide button hides at once and opens no close question; showWindow brings the
// window back.
TEST_F(RootShellTest, TheRedCaptionButtonHidesWithoutAsking)
{
    createShell();
    clickAsOperator(window->findChild<QWidget *>(QLatin1String(ObjectNames::captionHideButton)));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(findVisible(window.get(), QLatin1String(ObjectNames::closeRequestDialog)), nullptr);
    shell->showWindow();
    EXPECT_TRUE(window->isVisible());
}

// Before setVersion the footer holds only its fixed text; afterwards it gains a space, "v" and the
// version.
TEST_F(RootShellTest, TheMenuFooterShowsTheVersionOnceKnown)
{
    createShell();
    EXPECT_EQ(labelText(shell, QLatin1String(ObjectNames::sideMenuFooter)), QStringLiteral("Tamso Technologies"));
    shell->setVersion(QStringLiteral("1.99.4"));
    EXPECT_EQ(labelText(shell, QLatin1String(ObjectNames::sideMenuFooter)),
              QStringLiteral("Tamso Technologies v1.99.4"));
}

// The panel shows the log as it was when opened: "first\n" and "second" join to "first\nsecond".
// "third\n", appended while the panel is open, stays out, and typing into the box changes nothing
// stored. Reopening shows "first\nsecondthird\n", because "second" had no line break.
TEST_F(RootShellTest, TheLogPanelShowsASnapshotOverTheOpenMenu)
{
    createShell();
    appLog.append(QStringLiteral("first\n"));
    appLog.append(QStringLiteral("second"));
    clickAsOperator(window->findChild<QWidget *>(QLatin1String(ObjectNames::menuButton)));
    ASSERT_TRUE(shell->sideMenu()->isOpen());

    shell->sideMenu()->seeLogsAction()->trigger();
    auto *text = waitForVisible<QPlainTextEdit>(window.get(), QLatin1String(ObjectNames::logText));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("first\nsecond"));

    // Lines appended meanwhile and edits in the box change nothing of the list.
    appLog.append(QStringLiteral("third\n"));
    QTest::keyClicks(text, QStringLiteral("typed"));
    EXPECT_FALSE(text->toPlainText().contains(QStringLiteral("third")));
    clickAsOperator(buttonWithText(window.get(), QStringLiteral("Hoàn thành")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !findVisible(window.get(), QLatin1String(ObjectNames::logText)); }));
    // Closing the panel leaves the side menu open beneath it.
    EXPECT_TRUE(shell->sideMenu()->isOpen());

    shell->sideMenu()->seeLogsAction()->trigger();
    text = waitForVisible<QPlainTextEdit>(window.get(), QLatin1String(ObjectNames::logText));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("first\nsecondthird\n"));
}

// The search "PORT" matches regardless of case, so two of the three lines match and the count
// reads "2 matches". Matched lines show with a prefix ending in "] ". Copy puts exactly the shown
// text on the clipboard. Clearing the search restores the snapshot and empties the count label,
// which after a save shows "Saved " and the path.
TEST_F(RootShellTest, TheLogPanelSearchesEveryLineSavesTheWholeLogAndCopiesWhatItShows)
{
    createShell();
    QTemporaryDir folder;
    // The log gets a file in a temporary folder before the three lines are appended.
    appLog.attachFile(std::make_unique<OperationLogFile>(folder.filePath(QStringLiteral("ops.log"))));
    appLog.append(QStringLiteral("Port 5432 is occupied\n"));
    appLog.append(QStringLiteral("PostgreSQL started\n"));
    appLog.append(QStringLiteral("Checking port 1883\n"));

    shell->sideMenu()->seeLogsAction()->trigger();
    auto *text = waitForVisible<QPlainTextEdit>(window.get(), QLatin1String(ObjectNames::logText));
    ASSERT_NE(text, nullptr);
    const QString snapshot = text->toPlainText();
    EXPECT_EQ(snapshot, QStringLiteral("Port 5432 is occupied\nPostgreSQL started\nChecking port 1883\n"));
    auto *search = window->findChild<QLineEdit *>(QLatin1String(ObjectNames::logSearchField));
    auto *count = window->findChild<QLabel *>(QLatin1String(ObjectNames::logMatchCount));
    ASSERT_TRUE(search && count);

    QTest::keyClicks(search, QStringLiteral("PORT"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count->text() == QStringLiteral("2 matches"); }, 20000))
        << count->text().toStdString();
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("] Port 5432 is occupied\n")));
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("] Checking port 1883\n")));
    EXPECT_FALSE(text->toPlainText().contains(QStringLiteral("PostgreSQL")));

    clickAsOperator(buttonWithText(window.get(), QStringLiteral("Copy")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text->toPlainText());

    search->clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->toPlainText() == snapshot; }, 20000));
    EXPECT_EQ(count->text(), QString());

    const QString saved = folder.filePath(QStringLiteral("saved.txt"));
    fileChooser.queueAnswer(saved);
    clickAsOperator(buttonWithText(window.get(), QStringLiteral("Save log…")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count->text() == QStringLiteral("Saved ") + saved; }, 20000))
        << count->text().toStdString();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    // Three line breaks mean all three lines were written, not just the two that matched the
    // earlier search.
    EXPECT_EQ(written.count(QLatin1Char('\n')), 3);
    EXPECT_TRUE(written.contains(QStringLiteral("] PostgreSQL started\n")));
}

// The save path is queued first. Triggering the action closes the menu, and the dialog lists what
// the bundle holds. No file exists until "Save…" is pressed; a success notice then names the saved
// bundle.
TEST_F(RootShellTest, TheSupportBundleListsWhatGoesInBeforeItAsksWhereToSaveIt)
{
    createShell();
    QTemporaryDir folder;
    const QString saved = folder.filePath(QStringLiteral("bundle.zip"));
    fileChooser.queueAnswer(saved);
    shell->sideMenu()->openMenu();
    shell->sideMenu()->supportBundleAction()->trigger();
    EXPECT_FALSE(shell->sideMenu()->isOpen());

    auto *dialog = waitForVisible<QWidget>(window.get(), QLatin1String(ObjectNames::supportBundleDialog));
    ASSERT_NE(dialog, nullptr);
    const QString shown = labelText(dialog, QLatin1String(ObjectNames::dialogMessage));
    EXPECT_TRUE(shown.contains(QStringLiteral("records.json: the stored records"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Passwords, tokens and keys are replaced by <hidden>.")));
    EXPECT_FALSE(QFile::exists(saved));

    clickAsOperator(buttonWithText(dialog, QStringLiteral("Save…")));
    NoticeBar *notice = shell->noticeBar();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return notice->isVisible() && notice->text().startsWith(QStringLiteral("Support bundle saved: ")); },
        20000))
        << notice->text().toStdString();
    EXPECT_EQ(notice->kind(), NoticeBar::Kind::Success);
    EXPECT_TRUE(QFile::exists(saved));
}

// While busy, childAt at the centre of the router's area returns the overlay and the content is
// disabled, but the menu button in the app bar stays enabled. Clearing busy reverses both.
TEST_F(RootShellTest, TheBusyOverlayTakesClicksMeantForTheScreen)
{
    createShell();
    QWidget *menuButton = window->findChild<QWidget *>(QLatin1String(ObjectNames::menuButton));
    QWidget *content = window->findChild<QWidget *>(QLatin1String(ObjectNames::router));
    const QPoint centre = content->mapTo(window.get(), content->rect().center());

    shell->busyOverlay()->setBusy(true);
    EXPECT_EQ(window->childAt(centre)->objectName(), QLatin1String(ObjectNames::busyOverlay));
    EXPECT_FALSE(content->isEnabled());
    EXPECT_TRUE(menuButton->isEnabled()); // the app bar stays usable

    shell->busyOverlay()->setBusy(false);
    EXPECT_NE(window->childAt(centre)->objectName(), QLatin1String(ObjectNames::busyOverlay));
    EXPECT_TRUE(content->isEnabled());
}

// The shell starts on /loading. "login" without a slash resolves to "/login". The home screen is
// deleted rather than kept, so there is no back stack. An unknown route leaves the current route
// unchanged.
TEST_F(RootShellTest, RoutesResolveRelativeNamesAndReplaceTheScreen)
{
    createShell();
    Router *router = shell->router();
    EXPECT_EQ(router->currentRoute(), QStringLiteral("/loading"));
    router->navigate(QStringLiteral("/home"));
    const QPointer<QWidget> home = router->currentScreen();
    router->navigate(QStringLiteral("login"));
    EXPECT_EQ(router->currentRoute(), QStringLiteral("/login"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.isNull(); })); // no back stack

    router->navigate(QStringLiteral("/nowhere"));
    EXPECT_EQ(router->currentRoute(), QStringLiteral("/login"));
}

// Asking again for the shown route with equal arguments keeps the screen and emits routeChanged
// only once. Different arguments build a new screen and emit a second signal. drainEvents lets the
// deferred deletion run before the QPointer is checked.
TEST_F(RootShellTest, TheRouteOnDisplayAskedForAgainKeepsItsScreenUnlessTheArgumentsDiffer)
{
    createShell();
    Router *router = shell->router();
    router->addRoute(QStringLiteral("/probe"), [](const QVariantMap &) { return new QWidget; });
    QSignalSpy routeChanges(router, &Router::routeChanged);
    const QVariantMap first{{QStringLiteral("step"), 1}};
    router->navigate(QStringLiteral("/probe"), first);
    const QPointer<QWidget> shown = router->currentScreen();
    router->navigate(QStringLiteral("/probe"), first);
    drainEvents();
    EXPECT_EQ(router->currentScreen(), shown);
    EXPECT_EQ(routeChanges.size(), 1);

    router->navigate(QStringLiteral("/probe"), QVariantMap{{QStringLiteral("step"), 2}});
    drainEvents();
    EXPECT_TRUE(shown.isNull());
    EXPECT_EQ(routeChanges.size(), 2);
}

TEST_F(RootShellTest, TheTrayIconHasNoToolTip)
{
    TrayController tray;
    EXPECT_TRUE(tray.icon().toolTip().isEmpty());
}

// With a 50 ms duration, a failure notice shows its text and the Failure kind. Its bottom edge
// lines up with the shell's bottom, and it hides again soon after.
TEST_F(RootShellTest, NoticesShowTheirKindAndGoAway)
{
    createShell();
    NoticeBar *notice = shell->noticeBar();
    notice->setDurationOverride(50ms);
    shell->context().showFailure(QStringLiteral("Mật khẩu không đúng!"));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("Mật khẩu không đúng!"));
    EXPECT_EQ(notice->kind(), NoticeBar::Kind::Failure);
    EXPECT_EQ(notice->geometry().bottom(), shell->rect().bottom());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notice->isVisible(); }));
}

} // namespace
