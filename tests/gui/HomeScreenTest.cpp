/*
 * Exercises the home dashboard inside a shell backed by a simulated service stack: the status rows
 * with their coloured dots, the start and stop buttons, the questions and error dialogs, and the
 * timed status poll and its pause. Each test sets statuses in the simulator, then opens "/home"
 * and waits for the first refresh to show the rows. Rows and buttons are looked up by object name
 * in the current screen, so they are fetched afresh after each navigation. Checks read back the
 * simulated tool's calls as text and count operation-log lines; finishCommandsAskedSoFar lets
 * pending commands finish first so the counts are final. Going to "/loading" and back gives a
 * fresh dashboard.
 */
#include "StackShellTestFixture.h"
#include "home/data/bus_cli/CliStatusPollingPause.h"
#include "home/presentation/ObjectNames.h"
#include "home/presentation/home/HomeObjectNames.h"
#include "home/presentation/home/ServiceStatusRow.h"
#include "home/presentation/widgets/NoticeBar.h"
#include "home/presentation/theme/Theme.h"
#include "support/EventLoopMarkers.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace {

using namespace gui_test;
using test_support::failingCommand;
using test_support::toolCall;

namespace Names = HomeObjectNames;

// Used in SCOPED_TRACE so a failure names the focused widget and the key code it was sent.
std::string describeKey(const QWidget *focused, Qt::Key key)
{
    return focused->objectName().toStdString() + " / key " + std::to_string(key);
}

const QString kPostgres = QStringLiteral("postgres");
const QString kMosquitto = QStringLiteral("mosquitto");
const QString kCore = QStringLiteral("tamso-core");
const QString kRunning = QStringLiteral("running");
const QString kStopped = QStringLiteral("stopped");
// A poll period for the tests that watch the poll: short, so they do not wait
// long, yet more than one status query of the simulated tool usually takes.
constexpr std::chrono::milliseconds kShortPollPeriod{500};

// Green for a running service, red for a stopped one, grey for any other word.
QColor expectedDotColor(const QString &status)
{
    if (status == kRunning)
        return Theme::success;
    if (status == kStopped)
        return Theme::failure;
    return Theme::neutral;
}

// Pauses the status polling for as long as it lives.
class PollingPaused
{
public:
    // Pausing in the constructor and resuming in the destructor means an ASSERT that returns early
    // from the test still resumes the poll.
    explicit PollingPaused(CliStatusPollingPause &pause)
        : m_pause(pause)
    {
        m_pause.pause();
    }
    ~PollingPaused() { m_pause.resume(); }
    // Not copyable, so each pause is matched by exactly one resume.
    PollingPaused(const PollingPaused &) = delete;
    PollingPaused &operator=(const PollingPaused &) = delete;

private:
    CliStatusPollingPause &m_pause;
};

class HomeScreenTest : public StackShellTestFixture
{
protected:
    // The base fixture's setup runs first, and every test then starts with a shell already
    // created.
    void SetUp() override
    {
        StackShellTestFixture::SetUp();
        createShell();
    }

    void setStatuses(const QString &postgres, const QString &mosquitto, const QString &core)
    {
        stack.setServiceStatus(kPostgres, postgres);
        stack.setServiceStatus(kMosquitto, mosquitto);
        stack.setServiceStatus(kCore, core);
    }

    // Opens "/home" and waits for its first refresh to end.
    void openLoaded()
    {
        navigate(QStringLiteral("/home"));
        // Thirty seconds covers a first refresh that queries each service in turn.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowsShown(); }, 30000));
    }
    bool rowsShown() const
    {
        // Only the database row is checked; it serves as the sign that the rows have replaced the
        // spinner.
        ServiceStatusRow *first = row(kPostgres);
        return first && first->isVisible();
    }
    ServiceStatusRow *row(const QString &service) const
    {
        QWidget *screen = currentScreen();
        // Rows are named by prefix plus service, for example serviceRowPrefix followed by
        // "postgres". The result is null when no screen is current.
        return screen ? screen->findChild<ServiceStatusRow *>(QLatin1String(Names::serviceRowPrefix) + service)
                      : nullptr;
    }
    QString shownStatus(const QString &service) const
    {
        return labelText(row(service), QLatin1String(Names::serviceStatus));
    }
    QStringList shownStatuses() const { return {shownStatus(kPostgres), shownStatus(kMosquitto), shownStatus(kCore)}; }
    QPushButton *button(const char *name) const
    {
        return currentScreen()->findChild<QPushButton *>(QLatin1String(name));
    }
    QPushButton *startButton() const { return button(Names::startButton); }
    QPushButton *stopButton() const { return button(Names::stopButton); }
    QTimer *statusTimer() const { return currentScreen()->findChild<QTimer *>(QLatin1String(Names::statusTimer)); }
    int statusQueries() const
    {
        // Counts only the tool calls asking for status, so start and stop calls do not inflate the
        // count.
        return static_cast<int>(stack.callTexts().filter(QStringLiteral("tamso_cli.exe --status")).size());
    }
    // A status query has been asked and not yet answered (each logs a line
    // when asked and one when answered).
    bool statusQueryInFlight() const
    {
        // Each query logs "Checking status of …" when asked and "<service> status: …" when
        // answered. For example, 3 asked and 2 answered means one is still in flight.
        const QStringList lines = logLines();
        const auto asked = lines.filter(QStringLiteral("Checking status of ")).size();
        const auto answered = lines.filter(QRegularExpression(QStringLiteral("^\\S+ status: "))).size();
        return asked != answered;
    }
    // The start error dialogs open now.
    QList<QWidget *> startErrorDialogs() const
    {
        QList<QWidget *> open;
        // Only visible dialogs count, since a closed one can linger until it is deleted.
        for (QWidget *dialog : window->findChildren<QWidget *>(QLatin1String(Names::startErrorDialog))) {
            if (dialog->isVisible())
                open << dialog;
        }
        return open;
    }
    QString errorMessage() const
    {
        // Returns an empty string whenever the state is anything but BusCliError, which keeps the
        // failure messages short.
        const auto *error = std::get_if<BusCliError>(&context.busCliCubit->state());
        return error ? error->message : QString();
    }
    // Lets a few poll periods pass on the event loop, and the status queries
    // asked meanwhile end: a poll that was not stopped has asked again by then.
    void waitPastPollPeriods()
    {
        // For example, with a 500 ms period every timer due within 1500 ms fires.
        ASSERT_TRUE(test_support::passTimersDueWithin(3 * homePollPeriod));
        // The queries those timers asked are then allowed to finish, so later counts see their
        // calls and log lines.
        test_support::finishCommandsAskedSoFar(processRunner);
    }
};

TEST_F(HomeScreenTest, RowsShowEachServiceWithItsDotAndTheShortcutsLeadOn)
{
    // "uninitialized" is neither running nor stopped, so its dot is the neutral grey.
    setStatuses(kRunning, kStopped, QStringLiteral("uninitialized"));
    navigate(QStringLiteral("/home"));
    // Until the first refresh ends only the spinner shows, and nothing can be pressed.
    EXPECT_TRUE(waitForVisible(window.get(), QLatin1String(Names::loadingSpinner)));
    // Both buttons stay disabled until the first refresh ends.
    EXPECT_FALSE(startButton()->isEnabled());
    EXPECT_FALSE(stopButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowsShown(); }, 30000));
    EXPECT_FALSE(findVisible(window.get(), QLatin1String(Names::loadingSpinner)));

    struct Expected
    {
        QString service;
        QString label;
        QString status;
        QColor dot;
    };
    const Expected rows[] = {{kPostgres, QStringLiteral("Database"), kRunning, Theme::success},
                             {kMosquitto, QStringLiteral("Data service"), kStopped, Theme::failure},
                             {kCore, QStringLiteral("Core service"), QStringLiteral("uninitialized"), Theme::neutral}};
    for (const Expected &expected : rows) {
        ServiceStatusRow *shown = row(expected.service);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(labelText(shown, QLatin1String(Names::serviceLabel)), expected.label);
        EXPECT_EQ(shownStatus(expected.service), expected.status);
        EXPECT_EQ(shown->dotColor(), expected.dot) << expected.service.toStdString();
        // The accessible name joins label and status, for example "Database: running".
        EXPECT_EQ(shown->accessibleName(), expected.label + QStringLiteral(": ") + expected.status);
    }
    // The rows are in the order of the table, top to bottom.
    EXPECT_LT(row(kPostgres)->y(), row(kMosquitto)->y());
    EXPECT_LT(row(kMosquitto)->y(), row(kCore)->y());
    EXPECT_EQ(startButton()->text(), QStringLiteral("Start services"));
    EXPECT_EQ(stopButton()->text(), QStringLiteral("Stop DB/Data/Core"));
    EXPECT_TRUE(startButton()->isEnabled());
    EXPECT_TRUE(stopButton()->isEnabled());

    clickAsOperator(button(Names::configurePortsButton));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/service_ports")));
    // The ports route is opened with no arguments.
    EXPECT_TRUE(routeArguments.isEmpty());
    // The ports shortcut left "/home", so the dashboard is opened again before the DNS shortcut is
    // tried.
    openLoaded();
    clickAsOperator(button(Names::configureDnsButton));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/dns_port")));
}

TEST_F(HomeScreenTest, ButtonsFollowTheStatuses)
{
    const struct
    {
        const char *name;
        QStringList statuses;           // set in the simulator
        bool failingQueries;            // every status query fails
        bool noInstallation;            // the CLI record has no tool folder
        QStringList shown;
        bool startEnabled;
        bool stopEnabled;
    } cases[] = {
        {"all running", {kRunning, kRunning, kRunning}, false, false, {kRunning, kRunning, kRunning}, false, true},
        {"all stopped", {kStopped, kStopped, kStopped}, false, false, {kStopped, kStopped, kStopped}, true, false},
        {"no installation",
         {kRunning, kRunning, kRunning},
         false,
         true,
         {"uninitialized", "uninitialized", "uninitialized"},
         true,
         false},
        {"failing queries",
         {kRunning, kRunning, kRunning},
         true,
         false,
         {"unknown", "unknown", "unknown"},
         true,
         false},
    };
    // The real tool command is saved so the cases without noInstallation can restore it after the
    // "no installation" case clears it.
    const QString basedCmd = appInfor.cliInfor->basedCmd;
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        setStatuses(testCase.statuses[0], testCase.statuses[1], testCase.statuses[2]);
        // Faults and recorded calls are cleared so one case's failing query or calls do not leak
        // into the next.
        stack.clearFaults();
        if (testCase.failingQueries)
            stack.addFault(failingCommand({QStringLiteral("--status")}));
        // An empty command stands for no tool folder: the rows show "uninitialized" and no status
        // query is made.
        appInfor.cliInfor->basedCmd = testCase.noInstallation ? QString() : basedCmd;
        stack.clearCalls();

        navigate(QStringLiteral("/loading")); // a fresh dashboard for each case
        openLoaded();
        EXPECT_EQ(shownStatuses(), testCase.shown);
        // Each dot is checked against the status the row actually shows, so the colour rule holds
        // for every case.
        for (const QString &service : {kPostgres, kMosquitto, kCore})
            EXPECT_EQ(row(service)->dotColor(), expectedDotColor(shownStatus(service))) << service.toStdString();
        EXPECT_EQ(startButton()->isEnabled(), testCase.startEnabled);
        EXPECT_EQ(stopButton()->isEnabled(), testCase.stopEnabled);
        if (testCase.noInstallation) {
            EXPECT_EQ(statusQueries(), 0);
        }
    }
}

TEST_F(HomeScreenTest, StartRunsTheStackThenChecksTheSignIn)
{
    storeFreePorts();
    // The database starts "uninitialized", so the start first re-initialises it ("-r postgres"),
    // and "initializing..." shows on its row while that runs.
    setStatuses(QStringLiteral("uninitialized"), kStopped, kStopped);
    int coreStates = 0;
    // Counts the sign-in holder's state changes; the expected two are checked after the start.
    QObject::connect(context.tamsoCoreCubit, &StateHolderBase::stateChanged, window.get(), [&] { ++coreStates; });
    openLoaded();
    // The database's re-initialisation shows on its row while it runs.
    QStringList postgresShown;
    // The database row is sampled on every state change of the CLI holder, so the short-lived
    // "initializing..." is caught.
    QObject::connect(context.busCliCubit, &StateHolderBase::stateChanged, window.get(),
                     [&] { postgresShown << shownStatus(kPostgres); });

    // Enter presses the start button when it has the focus.
    startButton()->setFocus();
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    // While the start runs, both buttons show their busy texts and neither can be pressed.
    EXPECT_EQ(startButton()->text(), QStringLiteral("Starting..."));
    EXPECT_EQ(stopButton()->text(), QStringLiteral("Stopping..."));
    EXPECT_FALSE(startButton()->isEnabled());
    EXPECT_FALSE(stopButton()->isEnabled());

    // The stop button becomes usable only once the services run, which marks the end of the start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopButton()->isEnabled(); }, 60000)) << errorMessage().toStdString();
    EXPECT_TRUE(context.busCliCubit->is<EnableCliDone>());
    EXPECT_EQ(shownStatuses(), (QStringList{kRunning, kRunning, kRunning}));
    EXPECT_FALSE(startButton()->isEnabled());
    EXPECT_EQ(startButton()->text(), QStringLiteral("Start services"));
    EXPECT_TRUE(postgresShown.contains(QStringLiteral("initializing...")));
    EXPECT_EQ(row(kPostgres)->dotColor(), Theme::success);
    // The sign-in was checked (nothing stored: ShowLoading, then the initial state).
    EXPECT_EQ(coreStates, 2);
    // The re-initialisation comes before the three starts, which go database, data service, then
    // core service.
    EXPECT_TRUE(test_support::containsInOrder(
        stack.callTexts(), {toolCall(QStringLiteral("-r postgres")), toolCall(QStringLiteral("-s postgres")),
                            toolCall(QStringLiteral("-s mosquitto")), toolCall(QStringLiteral("-s tamso-core"))}));
    EXPECT_EQ(startErrorDialogs().size(), 0);
}

TEST_F(HomeScreenTest, StartAndStopByKeyboardKeepTheFocusOnTheScreen)
{
    storeFreePorts();
    setStatuses(kStopped, kStopped, kStopped);
    openLoaded();
    window->activateWindow(); // the focus is only followed in the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // A focus on a widget that is disabled, hidden or outside the current screen would not count
    // as kept.
    const auto focusIsOnTheScreen = [this] {
        QWidget *focused = QApplication::focusWidget();
        return focused && currentScreen()->isAncestorOf(focused) && focused->isEnabled() && focused->isVisible();
    };
    const auto focusedName = [] {
        QWidget *focused = QApplication::focusWidget();
        return focused ? focused->objectName().toStdString() : std::string("nothing");
    };

    startButton()->setFocus();
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopButton()->isEnabled(); }, 60000)) << errorMessage().toStdString();
    // The start button is off once everything runs; the focus stays here.
    EXPECT_TRUE(focusIsOnTheScreen()) << focusedName();

    stopButton()->setFocus();
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    ASSERT_NE(waitForVisible(window.get(), QLatin1String(Names::stopConfirmDialog)), nullptr);
    // The question starts on its default "Cancel"; Tab and Enter press "Stop".
    auto *onButton = qobject_cast<QPushButton *>(QApplication::focusWidget());
    ASSERT_NE(onButton, nullptr) << focusedName();
    EXPECT_EQ(onButton->text(), QStringLiteral("Cancel"));
    QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return startButton()->isEnabled(); }, 60000)) << errorMessage().toStdString();
    EXPECT_TRUE(focusIsOnTheScreen()) << focusedName();
}

TEST_F(HomeScreenTest, NoKeyStartsTheServicesUnlessTheStartButtonHasTheFocus)
{
    setStatuses(kStopped, kStopped, kStopped);
    openLoaded();
    ASSERT_TRUE(startButton()->isEnabled());
    // The state is kept so each key press can be checked to have left it unchanged.
    const BusCliState before = context.busCliCubit->state();
    QWidget *statusCard = currentScreen()->findChild<QWidget *>(QLatin1String(Names::statusCard));
    ASSERT_NE(statusCard, nullptr);
    // Three keys on two focus owners make six presses, none of which may start anything.
    for (QWidget *focused : {currentScreen(), statusCard}) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            SCOPED_TRACE(describeKey(focused, key));
            focused->setFocus();
            QTest::keyClick(window->windowHandle(), key);
            // A start sets the busy flag and publishes at once.
            EXPECT_EQ(startButton()->text(), QStringLiteral("Start services"));
            EXPECT_TRUE(context.busCliCubit->state() == before);
            EXPECT_EQ(currentRoute(), QStringLiteral("/home"));
        }
    }
    // Lets any start command already asked finish, so that an empty filter really means no " -s "
    // call was made.
    test_support::finishCommandsAskedSoFar(processRunner);
    EXPECT_TRUE(stack.callTexts().filter(QStringLiteral(" -s ")).isEmpty());
}

TEST_F(HomeScreenTest, EnterInTheStopQuestionAnswersCancel)
{
    setStatuses(kRunning, kRunning, kRunning);
    openLoaded();
    clickAsOperator(stopButton());
    QWidget *dialog = waitForVisible(window.get(), QLatin1String(Names::stopConfirmDialog));
    ASSERT_NE(dialog, nullptr);
    // With the default on "Cancel", Enter answers no and nothing is stopped.
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !findVisible(window.get(), QLatin1String(Names::stopConfirmDialog)); }));
    // Lets the closed dialog's waiter run before checking that the stop button is usable again.
    drainEvents();
    EXPECT_TRUE(stopButton()->isEnabled());
    test_support::finishCommandsAskedSoFar(processRunner);
    EXPECT_TRUE(stack.callTexts().filter(QStringLiteral("--stop")).isEmpty());
}

TEST_F(HomeScreenTest, WhileAnotherServicesFlowRunsStartAndStopAreRefusedWithANotice)
{
    // The guard is shared by every services flow; holding its pass makes this screen's start and
    // stop see another flow running.
    ServiceChangeGuard *guard = context.serviceChanges;
    ASSERT_NE(guard, nullptr);
    for (const bool starting : {true, false}) {
        SCOPED_TRACE(starting ? "start" : "stop");
        const QString status = starting ? kStopped : kRunning;
        setStatuses(status, status, status);
        navigate(QStringLiteral("/loading"));
        openLoaded();
        // tryBegin gives a pass only when no other flow holds one; keeping it in an optional lets
        // the test end that flow later with reset.
        std::optional<ServiceChangeGuard::Pass> otherFlow = guard->tryBegin();
        ASSERT_TRUE(otherFlow.has_value());
        // A different notice is shown first, so the wait below sees the busy text replace it.
        shell->noticeBar()->showNotice(QStringLiteral("before"), NoticeBar::Kind::Success);
        stack.clearCalls();
        if (starting) {
            clickAsOperator(startButton());
        } else {
            clickAsOperator(stopButton());
            QWidget *dialog = waitForVisible(window.get(), QLatin1String(Names::stopConfirmDialog));
            ASSERT_NE(dialog, nullptr);
            clickAsOperator(buttonWithText(dialog, QStringLiteral("Stop")));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const QLabel *notice = visibleNotice();
            return notice && notice->text() == ServiceChangeGuard::busyText;
        }));
        EXPECT_EQ(startButton()->text(), QStringLiteral("Start services"));
        // A refused press leaves the pressed button usable.
        EXPECT_TRUE((starting ? startButton() : stopButton())->isEnabled());
        test_support::finishCommandsAskedSoFar(processRunner);
        // Neither a start ("-s") nor a stop ("--stop") reached the tool while the other flow held
        // the guard.
        EXPECT_TRUE(stack.callTexts().filter(QRegularExpression(QStringLiteral(" (-s|--stop) "))).isEmpty());

        // Once the other flow has ended, the same press goes ahead and holds
        // the services until its change is done.
        otherFlow.reset();
        clickAsOperator(starting ? startButton() : stopButton());
        if (!starting) {
            QWidget *dialog = waitForVisible(window.get(), QLatin1String(Names::stopConfirmDialog));
            ASSERT_NE(dialog, nullptr);
            clickAsOperator(buttonWithText(dialog, QStringLiteral("Stop")));
            // For a stop, the wait lasts until the stop button is disabled, so the flow has surely
            // begun before the guard is checked.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !stopButton()->isEnabled(); }));
        }
        EXPECT_TRUE(guard->isBusy());
        // The guard frees itself once the change ends, and then the buttons return to their idle
        // texts.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !guard->isBusy(); }, 60000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return startButton()->text() == QStringLiteral("Start services"); }, 60000));
        EXPECT_EQ(shownStatus(kPostgres), starting ? kRunning : kStopped);
    }
}

TEST_F(HomeScreenTest, ConfigureServicePortsOnARunningStackOffersToStopFirst)
{
    setStatuses(kRunning, kRunning, kRunning);
    openLoaded();
    for (const QString &choice : {QStringLiteral("Cancel"), QStringLiteral("Stop")}) {
        SCOPED_TRACE(choice.toStdString());
        clickAsOperator(button(Names::configurePortsButton));
        QWidget *dialog = waitForVisible(window.get(), QLatin1String(Names::portsNeedStopDialog));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(currentRoute(), QStringLiteral("/home"));
        EXPECT_EQ(labelText(dialog, QLatin1String(ObjectNames::dialogTitle)), QStringLiteral("Services are running"));
        EXPECT_EQ(labelText(dialog, QLatin1String(ObjectNames::dialogMessage)),
                  QStringLiteral("Stop the services before changing their ports. Stop them now?"));
        clickAsOperator(buttonWithText(dialog, choice));
        if (choice == QLatin1String("Cancel")) {
            drainEvents();
            EXPECT_EQ(currentRoute(), QStringLiteral("/home"));
            test_support::finishCommandsAskedSoFar(processRunner);
            EXPECT_TRUE(stack.callTexts().filter(QStringLiteral("--stop")).isEmpty());
        }
    }
    // Stopped, the ports can be changed.
    ASSERT_TRUE(waitForRoute(QStringLiteral("/service_ports"), 60000));
    EXPECT_EQ(stack.serviceStatus(kPostgres), kStopped);
    EXPECT_EQ(stack.serviceStatus(kMosquitto), kStopped);
}

TEST_F(HomeScreenTest, StopAsksFirstAndStopsOnlyOnStop)
{
    setStatuses(kRunning, kRunning, kRunning);
    openLoaded();
    EXPECT_FALSE(startButton()->isEnabled());

    clickAsOperator(stopButton());
    QWidget *dialog = waitForVisible(window.get(), QLatin1String(Names::stopConfirmDialog));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(labelText(dialog, QLatin1String(ObjectNames::dialogTitle)), QStringLiteral("Confirm stop"));
    EXPECT_EQ(labelText(dialog, QLatin1String(ObjectNames::dialogMessage)),
              QStringLiteral("This will stop Database, Data service, and Core service. Continue?"));
    clickAsOperator(buttonWithText(dialog, QStringLiteral("Cancel")));
    drainEvents();
    EXPECT_TRUE(stack.callTexts().filter(QStringLiteral("--stop")).isEmpty());

    // Dismissed by Escape: no as well.
    clickAsOperator(stopButton());
    dialog = waitForVisible(window.get(), QLatin1String(Names::stopConfirmDialog));
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    drainEvents();
    EXPECT_TRUE(stack.callTexts().filter(QStringLiteral("--stop")).isEmpty());

    clickAsOperator(stopButton());
    dialog = waitForVisible(window.get(), QLatin1String(Names::stopConfirmDialog));
    ASSERT_NE(dialog, nullptr);
    clickAsOperator(buttonWithText(dialog, QStringLiteral("Stop")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return startButton()->isEnabled(); }, 30000));
    EXPECT_FALSE(stopButton()->isEnabled());
    EXPECT_EQ(stack.callTexts().filter(QStringLiteral("--stop")),
              (QStringList{toolCall(QStringLiteral("--stop tamso-core")), toolCall(QStringLiteral("--stop postgres")),
                           toolCall(QStringLiteral("--stop mosquitto"))}));
}

TEST_F(HomeScreenTest, AServiceThatStopsByItselfIsAnnouncedOnTheDesktopButAStopFromThePanelIsNot)
{
    homePollPeriod = kShortPollPeriod; // the dashboard reads again by itself
    QStringList notices;
    // Desktop notices are collected as "title | message" instead of being shown.
    context.notifyOnDesktop = [&](const QString &title, const QString &message) {
        notices.append(title + QStringLiteral(" | ") + message);
    };
    setStatuses(kRunning, kRunning, kRunning);
    openLoaded();

    stack.setServiceStatus(kCore, kStopped); // behind the panel's back
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownStatus(kCore) == kStopped; }, 30000));
    // Further periods pass to prove the notice is not repeated while the service stays stopped.
    waitPastPollPeriods();
    EXPECT_EQ(notices, QStringList{QStringLiteral("Core service stopped | Core service is now \"stopped\". It was running "
                                                  "and was not stopped from this panel.")});
    // The operation log keeps the notice's words.
    const QString noticeLine = QStringLiteral("Core service stopped: Core service is now \"stopped\". It was running "
                                              "and was not stopped from this panel.\n");
    // Exactly one log line carries the notice's words.
    EXPECT_EQ(logLines().count(noticeLine), 1);

    stack.setServiceStatus(kCore, kRunning);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownStatus(kCore) == kRunning; }, 30000));
    // This time the stop comes from the panel, so no new desktop notice may follow.
    clickAsOperator(stopButton());
    QWidget *dialog = waitForVisible(window.get(), QLatin1String(Names::stopConfirmDialog));
    ASSERT_NE(dialog, nullptr);
    clickAsOperator(buttonWithText(dialog, QStringLiteral("Stop")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return startButton()->isEnabled(); }, 30000));
    waitPastPollPeriods();
    // The count stays at the one notice from the stop made behind the panel's back.
    EXPECT_EQ(notices.size(), 1) << notices.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(logLines().filter(QStringLiteral("was not stopped from this panel.")), QStringList{noticeLine});
}

TEST_F(HomeScreenTest, PollFollowsThePause)
{
    homePollPeriod = kShortPollPeriod;
    setStatuses(kStopped, kStopped, kStopped);
    openLoaded();
    // The poll's timer is found by object name and runs at the period the fixture set.
    ASSERT_NE(statusTimer(), nullptr);
    EXPECT_TRUE(statusTimer()->isActive());
    EXPECT_EQ(std::chrono::milliseconds(statusTimer()->interval()), kShortPollPeriod);

    // The poll picks up a change by itself.
    stack.setServiceStatus(kMosquitto, kRunning);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownStatus(kMosquitto) == kRunning; }, 30000));

    {
        const PollingPaused paused(statusPollingPause);
        // While paused, the timer is stopped.
        EXPECT_FALSE(statusTimer()->isActive());
        // A refresh already under way ends before counting.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !statusQueryInFlight(); }, 30000));
        stack.clearCalls();
        stack.setServiceStatus(kCore, kRunning);
        waitPastPollPeriods();
        // Three periods pass and the core service changes, yet no query is made and the row keeps
        // its old status.
        EXPECT_EQ(statusQueries(), 0);
        EXPECT_EQ(shownStatus(kCore), kStopped);
    }
    // Resumed: a refresh at once and the poll again.
    EXPECT_TRUE(statusTimer()->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownStatus(kCore) == kRunning; }, 30000));
    EXPECT_GT(statusQueries(), 0);
}

TEST_F(HomeScreenTest, APollWaitsForTheRefreshStillRunning)
{
    // A 100 ms period is far shorter than the 3 s query below.
    homePollPeriod = std::chrono::milliseconds(100);
    setStatuses(kStopped, kStopped, kStopped);
    // The first refresh's first query takes far longer than a period.
    SimulatedFault slowQuery;
    slowQuery.argsPrefix = QStringList{QStringLiteral("--status"), kPostgres};
    slowQuery.delayMs = 3000;
    slowQuery.times = 1;
    stack.addFault(slowQuery);
    navigate(QStringLiteral("/home"));

    // Ten periods pass while it waits; none of them asks again.
    ASSERT_TRUE(test_support::passTimersDueWithin(10 * homePollPeriod));
    // A single "Checking status of postgres" line shows no new refresh started while the first was
    // still running.
    EXPECT_EQ(logLines().count(QStringLiteral("Checking status of postgres\n")), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowsShown(); }, 30000));
}

TEST_F(HomeScreenTest, OpenedWhilePausedItWaitsForTheResume)
{
    homePollPeriod = kShortPollPeriod;
    setStatuses(kRunning, kStopped, kStopped);
    {
        const PollingPaused paused(statusPollingPause);
        navigate(QStringLiteral("/home"));
        waitPastPollPeriods();
        // While paused, the screen stays on its spinner with no rows and asks no status.
        EXPECT_TRUE(findVisible(window.get(), QLatin1String(Names::loadingSpinner)));
        EXPECT_FALSE(rowsShown());
        EXPECT_EQ(statusQueries(), 0);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowsShown(); }, 10000));
    EXPECT_EQ(shownStatuses(), (QStringList{kRunning, kStopped, kStopped}));
}

TEST_F(HomeScreenTest, OneStartErrorDialogAtATime)
{
    setStatuses(kStopped, kStopped, kStopped);
    // Every start of the database fails, so each start ends in an error.
    stack.addFault(failingCommand({QStringLiteral("-s"), kPostgres}));
    openLoaded();
    clickAsOperator(startButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return startErrorDialogs().size() == 1; }, 30000));
    const QString firstMessage = errorMessage();
    ASSERT_FALSE(firstMessage.isEmpty());
    QWidget *dialog = startErrorDialogs().constFirst();
    EXPECT_EQ(labelText(dialog, QLatin1String(ObjectNames::dialogTitle)), QStringLiteral("Start services failed"));
    // The message is the error text followed by the fixed retry advice.
    EXPECT_EQ(labelText(dialog, QLatin1String(ObjectNames::dialogMessage)),
              firstMessage + QStringLiteral("\n\nPlease try again. If the issue persists, contact admin."));

    // A second failure while the dialog is open opens no second one.
    int failuresPublished = 0;
    QObject::connect(context.busCliCubit, &StateHolderBase::stateChanged, window.get(), [&] {
        if (context.busCliCubit->is<BusCliError>())
            ++failuresPublished;
    });
    // A start asked of the holder directly, bypassing the button, while the first dialog is still
    // open.
    context.busCliCubit->startServicesWithReconfigure();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failuresPublished == 1; }, 30000));
    // Lets any dialog that the second failure could open appear before the count is taken.
    drainEvents();
    EXPECT_EQ(startErrorDialogs().size(), 1);

    // Once the start has ended, the buttons are usable again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return startButton()->text() == QStringLiteral("Start services"); }, 30000));

    // "Try again" closes it and starts again, which fails again: one new dialog.
    stack.clearCalls();
    // "Try again" closes the dialog and starts again; the calls were cleared so the new "-s
    // postgres" call proves the retry ran.
    clickAsOperator(buttonWithText(startErrorDialogs().constFirst(), QStringLiteral("Try again")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stack.callTexts().contains(toolCall(QStringLiteral("-s postgres"))); },
                                30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return startErrorDialogs().size() == 1; }, 30000));
    clickAsOperator(buttonWithText(startErrorDialogs().constFirst(), QStringLiteral("Close")));
    drainEvents();
    // After draining, the closed dialog is gone and none replaced it.
    EXPECT_TRUE(startErrorDialogs().isEmpty());
}

TEST_F(HomeScreenTest, ClosedWhileStartingItShowsNothingAfterwards)
{
    setStatuses(kStopped, kStopped, kStopped);
    openLoaded();
    SimulatedFault slowFailingStart = failingCommand({QStringLiteral("-s"), kPostgres});
    // The failure arrives a second later, leaving time to leave the dashboard while the start is
    // still running.
    slowFailingStart.delayMs = 1000;
    stack.addFault(slowFailingStart);
    clickAsOperator(startButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return stack.callTexts().contains(toolCall(QStringLiteral("-s postgres"))); },
                                30000));
    // Leaving for "/loading" closes the dashboard before the start fails.
    navigate(QStringLiteral("/loading"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return context.busCliCubit->is<BusCliError>(); }, 30000));
    drainEvents();
    EXPECT_EQ(currentRoute(), QStringLiteral("/loading"));
    // The failure still reaches the holder, yet no error dialog opens and the route stays on
    // "/loading".
    EXPECT_TRUE(startErrorDialogs().isEmpty());
}

} // namespace
