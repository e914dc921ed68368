/*
 * Drives the service-ports screen through the shell's router against a simulated service stack
 * that records each tool call as text. Each test sets service statuses and public.toml ports, and
 * may seed the secure store, before it creates the shell and opens "/service_ports" with or
 * without the `nextToDns` argument. It then types into the two PortField editors as an operator
 * would. Checks are awaited through each field's own scheduled and running state rather than fixed
 * sleeps. Results are judged by the status line text and colour, the stored AppPortConfigModel,
 * the recorded tool calls and the route reached after "Hoàn thành".
 */
#include "PortScreensTestFixture.h"
#include "ReplacedScreenHold.h"

#include "common/records/AppPortConfigModel.h"
#include "home/presentation/service_ports/PortField.h"
#include "home/presentation/service_ports/ServicePortsObjectNames.h"
#include "home/presentation/service_ports/ServicePortsScreen.h"
#include "home/presentation/theme/Theme.h"
#include "support/LocalReleaseServer.h"
#include "support/StackTestFixture.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include <memory>

namespace {

using namespace gui_test;
using namespace std::chrono_literals;
using test_support::HeldPort;
using test_support::runTask;
using test_support::toolCall;
namespace Names = ServicePortsObjectNames;

// The status line both port fields show when the tool cannot be found; the missing-tool test
// compares it verbatim for each field.
const QString kMissingTool = QStringLiteral("tamso_cli.exe not found; port check runs after CLI is installed.");

// Every helper looks its widget up afresh by object name in the router's current screen, so after
// a reopen or navigation it finds the live screen, never a deleted one.
class ServicePortsScreenTest : public PortScreensTestFixture
{
protected:
    // Opens the screen as the wizard (`nextToDns`) or the dashboard does, with
    // a short wait before each check.
    QWidget *openScreen(const QVariantMap &arguments = {}, std::chrono::milliseconds checkDelay = 10ms,
                        std::chrono::milliseconds inUseRecheckPeriod = 1h)
    {
        // The context is copied by value into the factory, so the lambda carries its own copy
        // whenever the router builds the screen.
        ScreenContext context = shell->context();
        return showRoute(
            QStringLiteral("/service_ports"),
            [context, checkDelay, inUseRecheckPeriod](const QVariantMap &routeArguments) {
                // Timing holds the check delay, then the in-use recheck period; the 1h default
                // keeps a field that shows "Port is in use" from rechecking itself mid-test, while
                // the holder test passes 20ms to exercise that recheck.
                return new ServicePortsScreen(context, routeArguments,
                                              ServicePortsScreen::Timing{checkDelay, inUseRecheckPeriod});
            },
            arguments);
    }

    // The boolean true under "nextToDns" is the wizard path that ends on "/dns_port"; the
    // running-services test shows that the string "true" does not count as it.
    static QVariantMap fromWizard() { return {{QStringLiteral("nextToDns"), true}}; }

    // Opens the screen from the wizard over stopped services and two free
    // ports, and waits until both are found usable.
    void openCheckedFromWizard()
    {
        setStatuses(QStringLiteral("stopped"), QStringLiteral("stopped"), QStringLiteral("stopped"));
        // Both service ports come from freeLocalPort so their checks can report them usable; 12345
        // fills the core port.
        writePublicTomlPorts(test_support::freeLocalPort(), test_support::freeLocalPort(), 12345);
        createShell();
        openScreen(fromWizard());
        // An ASSERT inside a void helper returns only from the helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(waitForVerdict(Names::databasePortField));
        ASSERT_TRUE(waitForVerdict(Names::dataPortField));
    }

    PortField *portField(const char *name) const
    {
        // Looked up on each call, because navigation replaces the current screen together with its
        // fields.
        return shell->router()->currentScreen()->findChild<PortField *>(QLatin1String(name));
    }
    QLineEdit *edit(const char *name) const { return portField(name)->edit(); }
    QLabel *statusLine(const char *name) const
    {
        // The status label is found by its object name inside the field, not in the whole screen.
        return portField(name)->findChild<QLabel *>(QLatin1String(Names::portStatus));
    }

    // Waits until the field's check has reported (no wait pending, no check running).
    bool waitForVerdict(const char *name)
    {
        // A null field, meaning the screen is not built yet, keeps the wait going; a status equal
        // to a default PortCheckStatus is taken as no report yet.
        return eventually([&] {
            PortField *field = portField(name);
            return field && !field->isCheckScheduled() && !field->status().checking &&
                   field->status() != PortCheckStatus{};
        });
    }

    // Replaces the field's text as an operator would: select all, type.
    void type(const char *name, const QString &text)
    {
        QLineEdit *field = edit(name);
        // Focus first, so the key clicks reach this editor; selecting all makes the typed text
        // replace the old text.
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        // With empty text keyClicks types nothing, so Backspace deletes the selection and leaves
        // the field empty.
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
    }

    void pressDone()
    {
        // The button is found by its label text in the current screen.
        clickAsOperator(buttonWithText(shell->router()->currentScreen(), QStringLiteral("Hoàn thành")));
    }

    AppPortConfigModel storedPorts()
    {
        // Loads synchronously through runTask; a failed load is a non-fatal failure and yields a
        // default model, so the comparisons that follow still run.
        const ResState<AppPortConfigModel> loaded = runTask(storage.loadAppPortConfig());
        EXPECT_TRUE(loaded.isSuccess());
        return loaded.data().value_or(AppPortConfigModel{});
    }

    void storePorts(const AppPortConfigModel &config)
    {
        ASSERT_TRUE(runTask(storage.saveAppPortConfig(config)).isSuccess());
    }

    // The colour the status line is drawn in.
    QColor statusColour(const char *name) const { return statusLine(name)->palette().color(QPalette::WindowText); }
};

TEST_F(ServicePortsScreenTest, FromTheWizardFreePortsAreStoredWrittenAndLeadToDns)
{
    setStatuses(QStringLiteral("stopped"), QStringLiteral("stopped"), QStringLiteral("stopped"));
    const int databasePort = test_support::freeLocalPort();
    const int dataPort = test_support::freeLocalPort();
    // The public.toml values 5550 and 2220 must not appear in the fields, because the stored ports
    // below are expected there instead.
    writePublicTomlPorts(5550, 2220, 12345);
    // Stored ports win over public.toml; the stored address and core port are kept.
    AppPortConfigModel stored;
    stored.dns = QStringLiteral("mqtt.plant.example");
    stored.downlinkPort = 23456;
    stored.postgresPort = databasePort;
    stored.uplinkPort = dataPort;
    storePorts(stored);
    createShell();

    openScreen(fromWizard());
    ASSERT_TRUE(waitForVerdict(Names::databasePortField));
    ASSERT_TRUE(waitForVerdict(Names::dataPortField));
    EXPECT_EQ(edit(Names::databasePortField)->text(), QString::number(databasePort));
    EXPECT_EQ(edit(Names::dataPortField)->text(), QString::number(dataPort));
    // A free port has a verdict but no message.
    EXPECT_EQ(portField(Names::databasePortField)->status(), (PortCheckStatus{true, std::nullopt, false}));
    EXPECT_EQ(statusLine(Names::dataPortField)->text(), QString());
    // Each shown port was checked with the tool's `utils --check-port` command.
    EXPECT_TRUE(stack.callTexts().contains(toolCall(QStringLiteral("utils --check-port %1").arg(databasePort))));
    EXPECT_TRUE(stack.callTexts().contains(toolCall(QStringLiteral("utils --check-port %1").arg(dataPort))));

    // Cleared so that the call list read after Enter holds only what the submission ran.
    stack.clearCalls();
    // Enter in a field presses "Hoàn thành".
    QTest::keyClick(edit(Names::dataPortField), Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return currentRoute() == QLatin1String("/dns_port"); }));
    EXPECT_TRUE(noDialogOpen());
    // The brace order is dns, uplink, downlink, postgres, which matches the assignments above: the
    // stored address and core port 23456 survive next to the two checked ports.
    EXPECT_EQ(storedPorts(), (AppPortConfigModel{QStringLiteral("mqtt.plant.example"), dataPort, 23456, databasePort}));
    const QStringList calls = stack.callTexts();
    EXPECT_TRUE(
        calls.contains(toolCall(QStringLiteral("modify --name postgres --field dbport --value %1").arg(databasePort))));
    EXPECT_TRUE(
        calls.contains(toolCall(QStringLiteral("modify --name mosquitto --field port --value %1").arg(dataPort))));
    EXPECT_TRUE(calls.contains(toolCall(QStringLiteral("modify --name tamso-core --field port --value 23456"))));
    // All three services were stopped, so the submission must not ask the tool to stop any of
    // them.
    for (const QString &call : calls)
        EXPECT_FALSE(call.contains(QLatin1String("--stop"))) << call.toStdString();
}

TEST_F(ServicePortsScreenTest, EachFieldTellsWhatIsWrongWithItsPortInItsColour)
{
    // The held port stays bound for the whole test, which makes the check report it as in use.
    HeldPort held;
    ASSERT_TRUE(held.isValid());
    ASSERT_NO_FATAL_FAILURE(openCheckedFromWizard());

    // Each row holds the typed text, the expected line and its colour. 0 and 65536 lie just
    // outside 1-65535 and fail. A non-number or a blank gives a warning. In the last row the
    // spaces around a free port are ignored, giving an empty line.
    const struct
    {
        QString typed;
        QString message;
        QColor colour;
    } cases[] = {
        {QStringLiteral("0"), QStringLiteral("Invalid port (1-65535)"), Theme::failure},
        {QStringLiteral("65536"), QStringLiteral("Invalid port (1-65535)"), Theme::failure},
        {QStringLiteral("80a"), QStringLiteral("Enter a valid number"), Theme::warning},
        {QStringLiteral(" "), QStringLiteral("Enter a valid number"), Theme::warning},
        {QString::number(held.port()), QStringLiteral("Port is in use"), Theme::failure},
        {QStringLiteral(" %1 ").arg(test_support::freeLocalPort()), QString(), Theme::success},
    };
    for (const auto &example : cases) {
        SCOPED_TRACE(example.typed.toStdString());
        type(Names::dataPortField, example.typed);
        // The wait is on the text itself, because the previous row's verdict can stay on screen
        // until the new check finishes.
        ASSERT_TRUE(eventually([&] {
            return !portField(Names::dataPortField)->isCheckScheduled() &&
                   !portField(Names::dataPortField)->status().checking &&
                   statusLine(Names::dataPortField)->text() == example.message;
        }));
        // An empty message draws nothing, so there is no colour to compare.
        if (!example.message.isEmpty()) {
            EXPECT_EQ(statusColour(Names::dataPortField), example.colour);
        }
        // The other field is not checked again.
        EXPECT_EQ(portField(Names::databasePortField)->status(), (PortCheckStatus{true, std::nullopt, false}));
    }

    // While a check runs the line says so, in grey.
    slowDownNext({QStringLiteral("utils"), QStringLiteral("--check-port")}, 1500);
    type(Names::dataPortField, QString::number(test_support::freeLocalPort()));
    ASSERT_TRUE(eventually([&] { return statusLine(Names::dataPortField)->text() == QLatin1String("Checking..."); }));
    EXPECT_EQ(statusColour(Names::dataPortField), QColor(0x75, 0x75, 0x75));
    ASSERT_TRUE(waitForVerdict(Names::dataPortField));

    // A check that cannot be made says why, in orange, and holds the ports back.
    stack.addFault(test_support::failingCommand({QStringLiteral("utils"), QStringLiteral("--check-port")}));
    type(Names::dataPortField, QString::number(test_support::freeLocalPort()));
    ASSERT_TRUE(eventually(
        [&] { return statusLine(Names::dataPortField)->text().startsWith(QLatin1String("Check failed: ")); }));
    EXPECT_EQ(statusColour(Names::dataPortField), Theme::warning);
    // Cleared so that an empty list after the press shows no modify or stop command was run.
    stack.clearCalls();
    pressDone();
    // Lets any queued navigation or dialog appear before the route and dialogs are checked.
    drainEvents();
    EXPECT_EQ(currentRoute(), QStringLiteral("/service_ports"));
    EXPECT_TRUE(noDialogOpen());
    EXPECT_TRUE(stack.callTexts().isEmpty());
}

TEST_F(ServicePortsScreenTest, AHeldBackSubmissionFocusesAndMarksTheFieldThatStopsIt)
{
    HeldPort held;
    ASSERT_TRUE(held.isValid());
    ASSERT_NO_FATAL_FAILURE(openCheckedFromWizard());

    // One row for each way a field can hold the submission back: a non-number in the database
    // field, then an out-of-range port and a port in use in the data field.
    const struct
    {
        const char *field;
        QString typed;
    } cases[] = {
        {Names::databasePortField, QStringLiteral("80a")},
        {Names::dataPortField, QStringLiteral("0")},
        {Names::dataPortField, QString::number(held.port())},
    };
    for (const auto &example : cases) {
        SCOPED_TRACE(example.typed.toStdString());
        // The valid text is kept so it can be typed back at the end of the row, and the next row
        // starts again from two usable ports.
        const QString before = edit(example.field)->text();
        type(example.field, example.typed);
        ASSERT_TRUE(waitForVerdict(example.field));
        // The press comes from the button, so the focus has left the field.
        buttonWithText(shell->router()->currentScreen(), QStringLiteral("Hoàn thành"))->setFocus();
        pressDone();
        // A port in use is checked once more before the press is answered.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return QApplication::focusWidget() == edit(example.field) &&
                   edit(example.field)->property("invalid").toBool();
        }));
        drainEvents();
        EXPECT_EQ(currentRoute(), QStringLiteral("/service_ports"));
        EXPECT_TRUE(noDialogOpen());
        EXPECT_EQ(QApplication::focusWidget(), edit(example.field));
        EXPECT_TRUE(edit(example.field)->property("invalid").toBool());
        // The pointer comparison is enough, because both sides come from the same Names constants.
        for (const char *other : {Names::databasePortField, Names::dataPortField}) {
            if (other != example.field) {
                EXPECT_FALSE(edit(other)->property("invalid").toBool());
            }
        }
        // Mended, the mark goes.
        type(example.field, before);
        // The mark is expected gone right after typing, before the new check has reported.
        EXPECT_FALSE(edit(example.field)->property("invalid").toBool());
        ASSERT_TRUE(waitForVerdict(example.field));
    }
}

TEST_F(ServicePortsScreenTest, WhileAnotherServicesFlowRunsTheSubmissionIsRefusedWithANotice)
{
    ASSERT_NO_FATAL_FAILURE(openCheckedFromWizard());
    ServiceChangeGuard *guard = shell->context().serviceChanges;
    ASSERT_NE(guard, nullptr);

    // Taking the guard's pass here makes it busy as another running flow would.
    std::optional<ServiceChangeGuard::Pass> otherFlow = guard->tryBegin();
    ASSERT_TRUE(otherFlow.has_value());
    stack.clearCalls();
    pressDone();
    ASSERT_TRUE(eventually([&] {
        const auto *notice = findVisible<QLabel>(window.get(), QLatin1String(ObjectNames::noticeBar));
        return notice && notice->text() == ServiceChangeGuard::busyText;
    }));
    drainEvents();
    EXPECT_EQ(currentRoute(), QStringLiteral("/service_ports"));
    // The load returns no data, so nothing was stored while the guard was busy.
    EXPECT_FALSE(runTask(storage.loadAppPortConfig()).data().has_value());
    // Finishing the commands asked so far makes sure a late modify would already be in the call
    // list.
    test_support::finishCommandsAskedSoFar(processRunner);
    EXPECT_TRUE(stack.callTexts().filter(QStringLiteral("modify")).isEmpty());

    // Once it has ended the ports go in, the services held until they have.
    otherFlow.reset();
    // Slowing the next modify keeps the write running long enough to see the guard held by this
    // screen.
    slowDownNext({QStringLiteral("modify")}, 300);
    pressDone();
    ASSERT_TRUE(eventually([&] { return !stack.callTexts().filter(QStringLiteral("modify")).isEmpty(); }));
    // The screen holds the guard itself while it writes, and releases it only after moving on.
    EXPECT_TRUE(guard->isBusy());
    ASSERT_TRUE(eventually([&] { return currentRoute() == QLatin1String("/dns_port"); }));
    ASSERT_TRUE(eventually([&] { return !guard->isBusy(); }));
}

TEST_F(ServicePortsScreenTest, EqualPortsAreRefusedEvenWhileChecksRun)
{
    setStatuses(QStringLiteral("stopped"), QStringLiteral("stopped"), QStringLiteral("stopped"));
    createShell();
    // A 60 s check delay keeps the checks pending, so the refusal cannot rest on any verdict.
    openScreen(fromWizard(), 60s);
    ASSERT_TRUE(eventually([&] { return !edit(Names::dataPortField)->text().isEmpty(); }));
    type(Names::databasePortField, QStringLiteral("4100"));
    // The leading space is ignored, so both fields read 4100 while the data field's check is still
    // scheduled.
    type(Names::dataPortField, QStringLiteral(" 4100"));
    ASSERT_TRUE(portField(Names::dataPortField)->isCheckScheduled());

    pressDone();
    QWidget *dialog = waitForDialog(ObjectNames::errorDialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialogTitle(dialog), QStringLiteral("Lỗi"));
    EXPECT_EQ(dialogText(dialog), QStringLiteral("PostgreSQL and Data ports must differ"));
    answer(dialog, QStringLiteral("OK"));
    EXPECT_EQ(currentRoute(), QStringLiteral("/service_ports"));
    // Nothing is stored when the ports are equal.
    EXPECT_FALSE(runTask(storage.loadAppPortConfig()).data().has_value());
}

TEST_F(ServicePortsScreenTest, AFieldWhoseServiceRunsAcceptsAnyPortAndTheStopDialogDecides)
{
    // The whole flow runs once for each answer; the shell built in the first round is reused.
    for (const QString &choice : {QStringLiteral("Stop"), QStringLiteral("Cancel")}) {
        SCOPED_TRACE(choice.toStdString());
        setStatuses(QStringLiteral("running"), QStringLiteral("stopped"), QStringLiteral("running"));
        // Here 5550 is the database port from public.toml; the held port typed below replaces it.
        writePublicTomlPorts(5550, test_support::freeLocalPort(), 12345);
        HeldPort held;
        if (!shell)
            createShell();
        // From the dashboard: no route arguments.
        openScreen();
        ASSERT_TRUE(waitForVerdict(Names::databasePortField));
        // Held by someone else, yet usable: the running database holds its own port.
        type(Names::databasePortField, QString::number(held.port()));
        ASSERT_TRUE(eventually([&] {
            return !portField(Names::databasePortField)->isCheckScheduled() &&
                   statusLine(Names::databasePortField)->text() == QLatin1String("Service already running");
        }));
        EXPECT_EQ(statusColour(Names::databasePortField), Theme::success);
        ASSERT_TRUE(waitForVerdict(Names::dataPortField));

        stack.clearCalls();
        pressDone();
        QWidget *dialog = waitForDialog(Names::stopServicesDialog);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialogTitle(dialog), QStringLiteral("Stop running services?"));
        EXPECT_EQ(dialogText(dialog), QStringLiteral("Some services are currently running. They should be stopped "
                                                     "before applying new configuration. Stop them now?"));
        // The long question wraps and is shown whole.
        const auto *message = dialog->findChild<QLabel *>(QLatin1String(ObjectNames::dialogMessage));
        ASSERT_NE(message, nullptr);
        // heightForWidth is the height the whole text needs at the label's width; a shorter label
        // would clip the question.
        EXPECT_GE(message->height(), message->heightForWidth(message->width()));
        answer(dialog, choice);
        // Both answers end on "/home", because the screen was opened from the dashboard.
        ASSERT_TRUE(eventually([&] { return currentRoute() == QLatin1String("/home"); }));
        const QStringList stops = stack.callTexts().filter(QStringLiteral("--stop"));
        if (choice == QLatin1String("Stop")) {
            // Database before core; the data service was not running.
            EXPECT_EQ(stops, (QStringList{toolCall(QStringLiteral("--stop postgres")),
                                          toolCall(QStringLiteral("--stop tamso-core"))}));
            // The simulated stack's own status shows that the stop took effect.
            EXPECT_EQ(stack.serviceStatus(QStringLiteral("postgres")), QStringLiteral("stopped"));
        } else {
            EXPECT_TRUE(stops.isEmpty());
            EXPECT_EQ(stack.serviceStatus(QStringLiteral("postgres")), QStringLiteral("running"));
        }
        // The new port is stored whichever answer was given.
        EXPECT_EQ(storedPorts().postgresPort, held.port());
    }
}

TEST_F(ServicePortsScreenTest, WithoutTheToolThePortsAreStoredAndTheDialogSaysItIsMissing)
{
    // A stored configuration without address or core port gets the defaults.
    AppPortConfigModel stored;
    // Only the database port is stored; the address, core port and data port are left for
    // defaults.
    stored.postgresPort = 6100;
    storePorts(stored);
    // No folder at all, then a folder whose tool has gone.
    for (const bool withFolder : {false, true}) {
        SCOPED_TRACE(withFolder);
        if (withFolder) {
            // The stack's folder is restored, then its executable is deleted, so the folder exists
            // but the tool does not.
            appInfor.cliInfor->basedCmd = stack.basedCmd();
            ASSERT_TRUE(QFile::remove(stack.toolPath()));
        } else {
            // An empty basedCmd leaves no folder to look in at all.
            appInfor.cliInfor->basedCmd.clear();
        }
        // The shell from the first round is reused in the second.
        if (!shell)
            createShell();
        openScreen(fromWizard());
        ASSERT_TRUE(waitForVerdict(Names::databasePortField));
        ASSERT_TRUE(waitForVerdict(Names::dataPortField));
        for (const char *name : {Names::databasePortField, Names::dataPortField}) {
            EXPECT_EQ(statusLine(name)->text(), kMissingTool);
            EXPECT_EQ(statusColour(name), Theme::warning);
        }
        EXPECT_EQ(edit(Names::databasePortField)->text(), QStringLiteral("6100"));
        // 2220 is shown where the store holds no data port.
        EXPECT_EQ(edit(Names::dataPortField)->text(), QStringLiteral("2220"));

        pressDone();
        QWidget *dialog = waitForDialog(ObjectNames::errorDialog);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialogText(dialog), QStringLiteral("Tamso CLI not found in the selected folder. Please complete "
                                                     "the installation step first."));
        answer(dialog, QStringLiteral("OK"));
        EXPECT_EQ(currentRoute(), QStringLiteral("/service_ports"));
        EXPECT_EQ(storedPorts(), (AppPortConfigModel{QStringLiteral("127.0.0.1"), 2220, 12345, 6100}));
    }
    // Neither round ran a single tool command.
    EXPECT_TRUE(stack.callTexts().isEmpty());
}

TEST_F(ServicePortsScreenTest, PortsThatCannotBeStoredAreNotWrittenIntoTheTool)
{
    ASSERT_NO_FATAL_FAILURE(openCheckedFromWizard());

    // The secret store's write error makes saving the ports fail before any tool call.
    secretStore.writeError = "store locked";
    stack.clearCalls();
    pressDone();
    QWidget *dialog = waitForDialog(ObjectNames::errorDialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialogTitle(dialog), QStringLiteral("Lỗi"));
    EXPECT_FALSE(dialogText(dialog).isEmpty());
    answer(dialog, QStringLiteral("OK"));
    EXPECT_EQ(currentRoute(), QStringLiteral("/service_ports"));
    // The failed save stops the flow, so no modify command reaches the tool.
    EXPECT_TRUE(stack.callTexts().filter(QStringLiteral("modify")).isEmpty());
}

TEST_F(ServicePortsScreenTest, AnUnusablePublicTomlIsReportedAndTheDefaultPortsStand)
{
    setStatuses(QStringLiteral("stopped"), QStringLiteral("stopped"), QStringLiteral("stopped"));
    // dbport is given as a string, which public.toml reading rejects.
    stack.writePublicToml(QStringLiteral("[postgres]\ndbport = \"many\"\n"));
    createShell();
    openScreen(fromWizard());
    QWidget *dialog = waitForDialog(ObjectNames::errorDialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialogTitle(dialog), QStringLiteral("Invalid configuration"));
    EXPECT_FALSE(dialogText(dialog).isEmpty());
    // The fields keep 5550 and 2220 when public.toml cannot be used.
    EXPECT_EQ(edit(Names::databasePortField)->text(), QStringLiteral("5550"));
    EXPECT_EQ(edit(Names::dataPortField)->text(), QStringLiteral("2220"));
    // The checks wait for the dialog to close.
    EXPECT_FALSE(portField(Names::databasePortField)->isCheckScheduled());
    answer(dialog, QStringLiteral("OK"));
    // Closing the dialog lets the checks start.
    EXPECT_TRUE(waitForVerdict(Names::databasePortField));
}

TEST_F(ServicePortsScreenTest, WithBothServicesRunningTheScreenMovesOnAtOnce)
{
    setStatuses(QStringLiteral("running"), QStringLiteral("running"), QStringLiteral("stopped"));
    createShell();
    const struct
    {
        QVariantMap arguments;
        QString next;
        bool toldWhy; // the operator asked for the screen and is told why it closes
    } cases[] = {
        {{{QStringLiteral("nextToDns"), true}}, QStringLiteral("/dns_port"), false},
        {{}, QStringLiteral("/home"), true},
        {{{QStringLiteral("nextToDns"), QStringLiteral("true")}}, QStringLiteral("/home"), true},
    };
    for (const auto &example : cases) {
        // Through the program's own route table.
        shell->router()->navigate(QStringLiteral("/service_ports"), example.arguments);
        ASSERT_TRUE(eventually([&] { return currentRoute() == example.next; }));
        const auto *notice = findVisible<QLabel>(window.get(), QLatin1String(ObjectNames::noticeBar));
        EXPECT_EQ(notice ? notice->text() : QString(),
                  example.toldWhy ? QStringLiteral("The services are running: stop them on the dashboard before "
                                                   "changing their ports.")
                                  : QString());
        // Leaving to "/loading" makes the next row's navigate build a fresh screen.
        shell->router()->navigate(QStringLiteral("/loading"));
    }
    // The ports were taken from public.toml into the store.
    EXPECT_EQ(storedPorts().postgresPort, 5550);
}

TEST_F(ServicePortsScreenTest, AChangedPortIsNotSubmittedOnTheVerdictOfTheOldOne)
{
    setStatuses(QStringLiteral("stopped"), QStringLiteral("stopped"), QStringLiteral("stopped"));
    writePublicTomlPorts(test_support::freeLocalPort(), test_support::freeLocalPort(), 12345);
    HeldPort held;
    createShell();
    // A 300 ms check delay keeps the old verdict on screen right after the edit.
    openScreen(fromWizard(), 300ms);
    ASSERT_TRUE(waitForVerdict(Names::databasePortField));
    ASSERT_TRUE(waitForVerdict(Names::dataPortField));

    type(Names::databasePortField, QString::number(held.port()));
    // The old verdict is still shown, but it is not about this port.
    EXPECT_EQ(portField(Names::databasePortField)->status().verdict, true);
    // The press is refused although the shown verdict is true, because that verdict belongs to the
    // earlier port.
    pressDone();
    drainEvents();
    EXPECT_EQ(currentRoute(), QStringLiteral("/service_ports"));
    ASSERT_TRUE(
        eventually([&] { return statusLine(Names::databasePortField)->text() == QLatin1String("Port is in use"); }));
    // The second press is refused on the new verdict, and it opens no dialog.
    pressDone();
    drainEvents();
    EXPECT_EQ(currentRoute(), QStringLiteral("/service_ports"));
    EXPECT_TRUE(noDialogOpen());
}

TEST_F(ServicePortsScreenTest, APortWhoseHolderHasEndedIsCheckedAgainWithoutAnEdit)
{
    setStatuses(QStringLiteral("stopped"), QStringLiteral("stopped"), QStringLiteral("stopped"));
    createShell();
    // Pressing "Hoàn thành", or the period while "Port is in use" shows.
    for (const bool byPeriod : {false, true}) {
        // The press round passes 0 ms as the in-use period, so only the press can recheck there.
        SCOPED_TRACE(byPeriod ? "by the period" : "by the press");
        // A real program holds the data port on the loopback, then ends.
        auto holder = std::make_unique<test_support::LocalReleaseServer>();
        ASSERT_TRUE(holder->isRunning());
        const int dataPort = holder->port();
        const int databasePort = test_support::freeLocalPort();
        writePublicTomlPorts(databasePort, dataPort, 12345);
        // The store holds what the round before chose; the screen shows the store first.
        AppPortConfigModel stored;
        stored.postgresPort = databasePort;
        stored.uplinkPort = dataPort;
        stored.downlinkPort = 12345;
        storePorts(stored);
        // The third argument is the in-use recheck period: 20ms when the period should find the
        // port free, 0ms in the press round.
        openScreen(fromWizard(), 10ms, byPeriod ? 20ms : 0ms);
        ASSERT_TRUE(waitForVerdict(Names::databasePortField));
        // Matched on the prefix, since the status line can carry more after it.
        ASSERT_TRUE(eventually(
            [&] { return statusLine(Names::dataPortField)->text().startsWith(QLatin1String("Port is in use")); }));

        // Ending the holder frees the data port without any edit in the field.
        holder.reset();
        if (byPeriod) {
            // Found free without an edit or a press.
            ASSERT_TRUE(eventually([&] {
                return portField(Names::dataPortField)->status() == PortCheckStatus{true, std::nullopt, false};
            }));
            EXPECT_EQ(statusLine(Names::dataPortField)->text(), QString());
        }
        // In the press round the port in use is checked again before the press is answered, is
        // found free and lets the flow go on.
        pressDone();
        ASSERT_TRUE(eventually([&] { return currentRoute() == QStringLiteral("/dns_port"); }));
        EXPECT_EQ(storedPorts().uplinkPort, dataPort);
    }
}

TEST_F(ServicePortsScreenTest, ClosedWhileACheckOrTheSubmissionRunsNothingFollows)
{
    setStatuses(QStringLiteral("running"), QStringLiteral("stopped"), QStringLiteral("stopped"));
    createShell();
    // The screen that went is deleted at once, or hidden and deleted only later.
    for (const bool deletedLater : {false, true}) {
        // A hold on the old screen keeps it alive after navigation, so its late callbacks meet a
        // hidden screen rather than a deleted one.
        SCOPED_TRACE(deletedLater ? "deleted later" : "deleted at once");
        writePublicTomlPorts(5550, test_support::freeLocalPort(), 12345);
        std::optional<ReplacedScreenHold> hold;
        const auto leaveScreen = [&] {
            if (deletedLater)
                hold.emplace(shell->router()->currentScreen());
            shell->router()->navigate(QStringLiteral("/kepware"));
        };

        // A check still running when the screen goes.
        slowDownNext({QStringLiteral("utils"), QStringLiteral("--check-port")}, 800);
        // Counts "is free" log lines before opening, so the ending of the slow check shows up as
        // one more line.
        const qsizetype freeLines = appLog.logs().filter(QStringLiteral(" is free\n")).size();
        openScreen(fromWizard());
        ASSERT_TRUE(
            eventually([&] { return statusLine(Names::dataPortField)->text() == QLatin1String("Checking..."); }));
        leaveScreen();
        // The check still finishes and logs after the screen has gone.
        ASSERT_TRUE(eventually([&] { return appLog.logs().filter(QStringLiteral(" is free\n")).size() > freeLines; }));
        drainEvents();
        EXPECT_EQ(currentRoute(), QStringLiteral("/kepware"));
        EXPECT_TRUE(noDialogOpen());
        // Releasing the hold before the next part lets the kept screen be deleted.
        hold.reset();

        // The port configuration still being written when the screen goes: no
        // stop question, no navigation.
        openScreen(fromWizard());
        ASSERT_TRUE(waitForVerdict(Names::databasePortField));
        ASSERT_TRUE(waitForVerdict(Names::dataPortField));
        slowDownNext({QStringLiteral("modify")}, 800);
        stack.clearCalls();
        // Log lines already present are skipped when looking for the core-port command's
        // completion.
        const qsizetype linesBefore = appLog.logs().size();
        pressDone();
        // Waits until the write has started before leaving.
        ASSERT_TRUE(eventually([&] { return !stack.calls().isEmpty(); }));
        leaveScreen();
        // The write ends with the core port, the last command it runs.
        ASSERT_TRUE(eventually(
            [&] { return commandDone(QStringLiteral("--name tamso-core --field port --value"), linesBefore); }));
        // The write's end goes on without waiting: a command it asked has run once
        // the commands asked so far have.
        test_support::finishCommandsAskedSoFar(processRunner);
        drainEvents();
        EXPECT_EQ(currentRoute(), QStringLiteral("/kepware"));
        EXPECT_TRUE(noDialogOpen());
        // The database service is running, so an open screen would ask to stop it; with the screen
        // gone no status look-up or stop follows.
        EXPECT_TRUE(stack.callTexts().filter(QStringLiteral("--status postgres")).isEmpty());
        EXPECT_TRUE(stack.callTexts().filter(QStringLiteral("--stop")).isEmpty());
    }
}

} // namespace
