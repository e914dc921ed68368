/*
 * Tests the DNS/port screen: it loads the stored DNS configuration into two fields, validates what
 * is typed, stores the host and port, writes the full address and the port into the core service
 * through the stack's tool calls, may ask to stop a running core service, and then leads on to
 * /home. The fixture opens the screen through showRoute with a copy of the shell context and tells
 * that a load has ended by counting the two log lines that can end one. Statuses, faults and store
 * errors are set before the button is pressed; results are read back from storage, from the
 * stack's recorded calls, from dialogs and from the current route. The sign-in tests use a local
 * core-service simulator, and a failed sign-in brings up a login dialog on the screen.
 */
#include "PortScreensTestFixture.h"
#include "ReplacedScreenHold.h"

#include "common/records/AppPortConfigModel.h"
#include "common/records/DnsPortConfigModel.h"
#include "home/logic/tamso_core/TamsoCoreCubit.h"
#include "home/presentation/dns_port/BusyButton.h"
#include "home/presentation/dns_port/DnsPortObjectNames.h"
#include "home/presentation/dns_port/DnsPortScreen.h"
#include "home/presentation/widgets/NoticeBar.h"
#include "home/presentation/widgets/Spinner.h"
#include "support/CoreServiceSimulator.h"
#include "support/StackTestFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

using namespace gui_test;
using test_support::runTask;
using test_support::toolCall;
namespace Names = DnsPortObjectNames;

class DnsPortScreenTest : public PortScreensTestFixture
{
protected:
    // Opens the screen with `coreCubit` as the program's core-service holder.
    QWidget *openScreen(TamsoCoreCubit *coreCubit = nullptr)
    {
        // The context is copied so that only this screen gets the given core-service cubit, which
        // may be null; the shell's own context is left as it is.
        ScreenContext context = shell->context();
        context.tamsoCoreCubit = coreCubit;
        // The count is taken before opening, so waitForLoaded only counts the load of the screen
        // opened now.
        m_loadsBefore = loadLines();
        return showRoute(QStringLiteral("/dns_port"),
                         [context](const QVariantMap &) { return new DnsPortScreen(context); });
    }

    // The current route's screen; the finders below search only inside it, so they return null
    // while another screen is shown.
    QWidget *screen() const { return shell->router()->currentScreen(); }
    QLineEdit *dnsEdit() const { return screen()->findChild<QLineEdit *>(QLatin1String(Names::dnsEdit)); }
    QLineEdit *portEdit() const { return screen()->findChild<QLineEdit *>(QLatin1String(Names::portEdit)); }
    BusyButton *proceedButton() const { return screen()->findChild<BusyButton *>(QLatin1String(Names::proceedButton)); }

    void enter(const QString &dns, const QString &port)
    {
        dnsEdit()->setText(dns);
        portEdit()->setText(port);
    }

    void pressProceed() { clickAsOperator(proceedButton()); }

    // Opens the screen, waits for its stored configuration and presses
    // "Tiếp tục" with these texts.
    void proceedWith(const QString &dns, const QString &port)
    {
        openScreen();
        ASSERT_TRUE(waitForLoaded());
        enter(dns, port);
        pressProceed();
    }

    // The stored configuration once the screen last opened has loaded it.
    bool waitForLoaded()
    {
        // Done once a new load-ending line has been logged since openScreen; it fails if
        // eventually gives up first.
        return eventually([&] { return loadLines() > m_loadsBefore; });
    }

    qsizetype loadLines() const
    {
        // A load ends with one of two lines, one when nothing is stored and one when the stored
        // configuration was loaded, so both are counted.
        return appLog.logs().count(QStringLiteral("No saved DNS/Port configuration found\n")) +
               appLog.logs().count(QStringLiteral("App Port configuration loaded successfully\n"));
    }

    // std::nullopt when nothing is stored, as the validation test relies on.
    std::optional<DnsPortConfigModel> storedDns() { return runTask(storage.loadDnsPortConfig()).data(); }
    void storeDns(const DnsPortConfigModel &config)
    {
        ASSERT_TRUE(runTask(storage.saveDnsPortConfig(config)).isSuccess());
    }

    // The stored ports point the core-service client at `core`.
    void useCoreService(test_support::CoreServiceSimulator &core)
    {
        // The simulator must have started; otherwise its start failure is printed instead of a
        // later, confusing error.
        ASSERT_TRUE(core.isRunning()) << core.startFailure().toStdString();
        AppPortConfigModel ports;
        // Only the downlink port is set: the saved ports point the core-service client at the
        // simulator's port.
        ports.downlinkPort = core.port();
        ASSERT_TRUE(runTask(storage.saveAppPortConfig(ports)).isSuccess());
    }

    qsizetype m_loadsBefore = 0;
};

TEST_F(DnsPortScreenTest, TheStoredHostComesBackAsHttpsAndASaveKeepsTheDownlink)
{
    setStatuses(QStringLiteral("running"), QStringLiteral("running"), QStringLiteral("stopped"));
    storeDns(DnsPortConfigModel{QStringLiteral("old.example"), 1883, 9001});
    createShell();
    openScreen();
    ASSERT_TRUE(waitForLoaded());
    EXPECT_TRUE(
        test_support::containsInOrder(appLog.logs(), {QStringLiteral("Loading saved configurations...\n"),
                                                      QStringLiteral("App Port configuration loaded successfully\n")}));
    EXPECT_EQ(dnsEdit()->text(), QStringLiteral("https://old.example"));
    EXPECT_EQ(portEdit()->text(), QStringLiteral("1883"));
    EXPECT_EQ(dnsEdit()->placeholderText(), QStringLiteral("https://example.com"));
    EXPECT_EQ(portEdit()->placeholderText(), QStringLiteral("Enter external data port"));

    // Spaces, a port and a path are accepted; only the host is stored.
    const QString typed = QStringLiteral("http://mqtt.example.com:8443/base/path");
    enter(QStringLiteral("  ") + typed + QStringLiteral(" "), QStringLiteral(" 2883 "));
    // Clearing the recorded calls leaves only the calls made by this save to be compared below.
    stack.clearCalls();
    pressProceed();
    ASSERT_TRUE(eventually([&] { return currentRoute() == QLatin1String("/home"); }));
    EXPECT_TRUE(noDialogOpen());
    // The stored record keeps only the host, mqtt.example.com, together with the trimmed port
    // 2883, the old downlink 9001 and the whole typed address as its fourth value.
    EXPECT_EQ(storedDns(), (DnsPortConfigModel{QStringLiteral("mqtt.example.com"), 2883, 9001, typed}));
    // The core service gets the whole address, and no stop question while it is stopped.
    EXPECT_EQ(stack.callTexts(),
              (QStringList{toolCall(QStringLiteral("modify --name tamso-core --field server_name --value ") + typed),
                           toolCall(QStringLiteral("modify --name tamso-core --field ota_url --value ") + typed),
                           toolCall(QStringLiteral("modify --name tamso-core --field app_url --value ") + typed),
                           toolCall(QStringLiteral("modify --name tamso-core --field mqtt_mask_port --value 2883")),
                           toolCall(QStringLiteral("--status tamso-core"))}));

    // Shown again as written into the core service: scheme, port and path.
    openScreen();
    ASSERT_TRUE(waitForLoaded());
    EXPECT_EQ(dnsEdit()->text(), typed);
    EXPECT_EQ(portEdit()->text(), QStringLiteral("2883"));
}

// Checks which text the DNS field shows for each kind of stored record.
TEST_F(DnsPortScreenTest, TheFieldShowsTheAddressTheCoreServiceHolds)
{
    const QString address = QStringLiteral("http://plant.example:8443/base");
    const struct
    {
        const char *name;
        DnsPortConfigModel stored;
        QString shown;
    } cases[] = {
        {"written by an older version",
         {QStringLiteral("plant.example"), 1884, 9001},
         QStringLiteral("https://plant.example")},
        {"with the address", {QStringLiteral("plant.example"), 1884, 9001, address}, address},
        {"host changed since",
         {QStringLiteral("other.example"), 1884, 9001, address},
         QStringLiteral("https://other.example")},
        {"address not usable",
         {QStringLiteral("plant.example"), 1884, 9001, QStringLiteral("plant.example")},
         QStringLiteral("https://plant.example")},
    };
    createShell();
    for (const auto &example : cases) {
        SCOPED_TRACE(example.name);
        storeDns(example.stored);
        // Leaving to /loading first makes each case open a new screen, which loads the record just
        // stored.
        shell->router()->navigate(QStringLiteral("/loading"));
        openScreen();
        ASSERT_TRUE(waitForLoaded());
        EXPECT_EQ(dnsEdit()->text(), example.shown);
        EXPECT_EQ(portEdit()->text(), QStringLiteral("1884"));
    }
}

TEST_F(DnsPortScreenTest, ContinuingWithoutAnEditChangesNothingAndAsksNothing)
{
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("stopped"));
    createShell();
    const QString address = QStringLiteral("http://plant.example:8443");
    // The first proceed is an edit, so it stores the host, the port and the address, with no
    // downlink because none was stored before.
    proceedWith(address, QStringLiteral("1884"));
    ASSERT_TRUE(eventually([&] { return currentRoute() == QLatin1String("/home"); }));
    const std::optional<DnsPortConfigModel> written = storedDns();
    ASSERT_EQ(written, (DnsPortConfigModel{QStringLiteral("plant.example"), 1884, std::nullopt, address}));

    // Reopened while the core service runs: "Tiếp tục" leads on at once,
    // without a write (the store would refuse it).
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("running"));
    openScreen();
    ASSERT_TRUE(waitForLoaded());
    EXPECT_EQ(dnsEdit()->text(), address);
    stack.clearCalls();
    // Any store write would fail now, so reaching /home with no dialog shows that an unchanged
    // entry writes nothing.
    secretStore.writeError = "store locked";
    pressProceed();
    ASSERT_TRUE(eventually([&] { return currentRoute() == QLatin1String("/home"); }));
    // Commands that are still pending, such as the dashboard's status queries, are finished first
    // so that the recorded calls are complete.
    test_support::finishCommandsAskedSoFar(processRunner);
    drainEvents();
    EXPECT_TRUE(noDialogOpen());
    // (The dashboard asks for the statuses of its own.)
    EXPECT_TRUE(stack.callTexts().filter(QRegularExpression(QStringLiteral("modify|--stop"))).isEmpty())
        << stack.callTexts().join(QLatin1Char('\n')).toStdString();
    // The store error is cleared so that the later edit can be saved.
    secretStore.writeError.reset();
    EXPECT_EQ(storedDns(), written);

    // Another port is an edit: written again, and the stop question comes.
    openScreen();
    ASSERT_TRUE(waitForLoaded());
    // A different port counts as an edit, and because the core service is running, the stop
    // question comes.
    portEdit()->setText(QStringLiteral("1885"));
    pressProceed();
    QWidget *dialog = waitForDialog(Names::coreStopDialog);
    ASSERT_NE(dialog, nullptr);
    // With Cancel the change is still written and the screen leads on; only the stop is skipped.
    answer(dialog, QStringLiteral("Cancel"));
    ASSERT_TRUE(eventually([&] { return currentRoute() == QLatin1String("/home"); }));
    EXPECT_TRUE(commandDone(QStringLiteral("mqtt_mask_port --value 1885")));
    EXPECT_EQ(storedDns(), (DnsPortConfigModel{QStringLiteral("plant.example"), 1885, std::nullopt, address}));
}

TEST_F(DnsPortScreenTest, AnAddressNotWrittenInFullIsWrittenAgain)
{
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("stopped"));
    // The write of the app_url field fails once; with times set to 1, the same write succeeds on
    // the next attempt.
    SimulatedFault refused =
        test_support::failingCommand({QStringLiteral("modify"), QStringLiteral("--name"), QStringLiteral("tamso-core"),
                                      QStringLiteral("--field"), QStringLiteral("app_url")});
    refused.times = 1;
    stack.addFault(refused);
    createShell();
    const QString address = QStringLiteral("https://plant.example:8443");
    proceedWith(address, QStringLiteral("1884"));
    QWidget *dialog = waitForDialog(Names::validationDialog);
    ASSERT_NE(dialog, nullptr);
    answer(dialog, QStringLiteral("Đóng"));
    // The host is stored, but not as the address the core service holds.
    EXPECT_EQ(storedDns(), (DnsPortConfigModel{QStringLiteral("plant.example"), 1884, std::nullopt}));

    // Opened again (as after a restart) with the same entry: written again.
    shell->router()->navigate(QStringLiteral("/loading"));
    stack.clearCalls();
    // The same entry counts as an edit because the stored record lacks the address, so the app_url
    // write happens again and the address is stored.
    proceedWith(address, QStringLiteral("1884"));
    ASSERT_TRUE(eventually([&] { return currentRoute() == QLatin1String("/home"); }));
    EXPECT_TRUE(stack.callTexts().contains(
        toolCall(QStringLiteral("modify --name tamso-core --field app_url --value ") + address)));
    EXPECT_EQ(storedDns(), (DnsPortConfigModel{QStringLiteral("plant.example"), 1884, std::nullopt, address}));
}

TEST_F(DnsPortScreenTest, EachWrongEntryHasItsOwnMessageAndTheTextsStay)
{
    createShell();
    openScreen();
    ASSERT_TRUE(waitForLoaded());
    EXPECT_TRUE(appLog.logs().contains(QStringLiteral("No saved DNS/Port configuration found\n")));
    const QString emptyDns = QStringLiteral("DNS URL không được để trống");
    const QString badDns = QStringLiteral("DNS URL phải có định dạng http:// hoặc https://");
    const QString emptyPort = QStringLiteral("External Data port không được để trống");
    const QString badPort = QStringLiteral("External Data port phải là số từ 1-65535");
    const struct
    {
        QString dns, port, message;
    } cases[] = {
        {QString(), QStringLiteral("1883"), emptyDns},
        {QStringLiteral("   "), QStringLiteral("1883"), emptyDns},
        {QStringLiteral("ftp://mqtt.example.com"), QStringLiteral("1883"), badDns},
        {QStringLiteral("mqtt.example.com"), QStringLiteral("1883"), badDns},
        {QStringLiteral("https://"), QStringLiteral("1883"), badDns},
        {QStringLiteral("https://mqtt.example.com"), QStringLiteral("  "), emptyPort},
        {QStringLiteral("https://mqtt.example.com"), QStringLiteral("0"), badPort},
        {QStringLiteral("https://mqtt.example.com"), QStringLiteral("65536"), badPort},
        {QStringLiteral("https://mqtt.example.com"), QStringLiteral("12a"), badPort},
    };
    for (const auto &example : cases) {
        SCOPED_TRACE((example.dns + QLatin1Char('|') + example.port).toStdString());
        enter(example.dns, example.port);
        pressProceed();
        QWidget *dialog = waitForDialog(Names::validationDialog);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialogTitle(dialog), QStringLiteral("Validation Error"));
        EXPECT_EQ(dialogText(dialog), example.message);
        answer(dialog, QStringLiteral("Đóng"));
        // After the dialog closes, the fields are usable again, the button is not busy, and both
        // texts are kept as they were typed.
        EXPECT_TRUE(dnsEdit()->isEnabled());
        EXPECT_FALSE(proceedButton()->isBusy());
        EXPECT_EQ(dnsEdit()->text(), example.dns);
        EXPECT_EQ(portEdit()->text(), example.port);
    }
    // No case got through: the route is unchanged, nothing is stored and no tool was called.
    EXPECT_EQ(currentRoute(), QStringLiteral("/dns_port"));
    EXPECT_FALSE(storedDns().has_value());
    EXPECT_TRUE(stack.callTexts().isEmpty());
}

TEST_F(DnsPortScreenTest, ARunningCoreServiceIsStoppedOnlyWhenTheOperatorSaysSo)
{
    createShell();
    // Each pass uses the next port (1885, then 1886), so the entry always differs from what is
    // stored.
    int port = 1884;
    for (const QString &choice : {QStringLiteral("Stop"), QStringLiteral("Cancel")}) {
        SCOPED_TRACE(choice.toStdString());
        stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("running"));
        openScreen();
        ASSERT_TRUE(waitForLoaded());
        // A port of its own each time: the one the core service holds changes nothing.
        ++port;
        enter(QStringLiteral("https://plant.example"), QString::number(port));
        stack.clearCalls();
        pressProceed();
        QWidget *dialog = waitForDialog(Names::coreStopDialog);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialogTitle(dialog), QStringLiteral("Stop required"));
        EXPECT_EQ(dialogText(dialog), QStringLiteral("Tamso Core is currently running. It should be stopped before DNS "
                                                     "changes can take effect. Stop it now?"));
        answer(dialog, choice);
        ASSERT_TRUE(eventually([&] { return currentRoute() == QLatin1String("/home"); }));
        // The stop call appears only after Stop; the configuration is stored and the screen leads
        // on after either answer.
        const bool stopped = stack.callTexts().contains(toolCall(QStringLiteral("--stop tamso-core")));
        EXPECT_EQ(stopped, choice == QLatin1String("Stop"));
        EXPECT_EQ(storedDns(), (DnsPortConfigModel{QStringLiteral("plant.example"), port, std::nullopt,
                                                   QStringLiteral("https://plant.example")}));
    }
}

TEST_F(DnsPortScreenTest, AFailedWriteIsShownAndTheOperatorMayTryAgain)
{
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("stopped"));
    // The first modify call fails once; later modify calls succeed.
    SimulatedFault refused = test_support::failingCommand({QStringLiteral("modify")});
    refused.times = 1;
    stack.addFault(refused);
    createShell();
    openScreen();
    ASSERT_TRUE(waitForLoaded());
    enter(QStringLiteral("https://plant.example"), QStringLiteral("1884"));

    // A store that cannot be written stops before the core service's configuration.
    secretStore.writeError = "store locked";
    // The store is written before any tool call, so a failed store write shows a dialog and leaves
    // the recorded calls empty.
    pressProceed();
    QWidget *dialog = waitForDialog(Names::validationDialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialogText(dialog).startsWith(QStringLiteral("Đã xảy ra lỗi không mong muốn: ")))
        << dialogText(dialog).toStdString();
    answer(dialog, QStringLiteral("Đóng"));
    EXPECT_TRUE(stack.callTexts().isEmpty());
    secretStore.writeError.reset();

    // Now the store write passes and the first modify call fails, so the dialog text adds the
    // tool's failure after the same prefix.
    pressProceed();
    dialog = waitForDialog(Names::validationDialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialogText(dialog).startsWith(QStringLiteral("Đã xảy ra lỗi không mong muốn: Excuted ")))
        << dialogText(dialog).toStdString();
    answer(dialog, QStringLiteral("Đóng"));
    // After a failure, the screen stays usable and on its route, so the operator can try again.
    EXPECT_FALSE(proceedButton()->isBusy());
    EXPECT_TRUE(portEdit()->isEnabled());
    EXPECT_EQ(currentRoute(), QStringLiteral("/dns_port"));

    // Enter in a field presses "Tiếp tục".
    QTest::keyClick(portEdit(), Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return currentRoute() == QLatin1String("/home"); }));
}

TEST_F(DnsPortScreenTest, AFailedSignInAsksForTheAccountUntilItWorks)
{
    test_support::CoreServiceSimulator core;
    useCoreService(core);
    // Only this phone number and password are accepted by the simulator; any other pair fails the
    // sign-in.
    core.setAccounts({LoginRequestModel{QStringLiteral("0911222333"), QStringLiteral("right-pass")}});
    TamsoCoreCubit coreCubit(bindings);
    createShell();
    openScreen(&coreCubit);
    ASSERT_TRUE(waitForLoaded());

    // Signing in: the button is grey with its turning circle and takes no press.
    coreCubit.login(QStringLiteral("0911222333"), QStringLiteral("wrong"));
    EXPECT_TRUE(proceedButton()->isBusy());
    EXPECT_FALSE(proceedButton()->isEnabled());
    EXPECT_TRUE(proceedButton()->findChild<Spinner *>()->isVisible());
    EXPECT_TRUE(proceedButton()->text().isEmpty());
    EXPECT_TRUE(dnsEdit()->isEnabled());

    // The failure brings up the login dialog, and the button returns to its normal text.
    QWidget *dialog = waitForDialog(Names::loginDialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(proceedButton()->isBusy());
    EXPECT_EQ(proceedButton()->text(), QStringLiteral("Tiếp tục"));
    EXPECT_EQ(dialogTitle(dialog), QStringLiteral("Login Required"));
    EXPECT_EQ(labelText(dialog, QLatin1String(Names::loginErrorBox)), QStringLiteral("Login tamso core failed"));
    EXPECT_EQ(labelText(dialog, QLatin1String(Names::loginPrompt)),
              QStringLiteral("Please enter your credentials to continue:"));
    EXPECT_TRUE(test_support::containsInOrder(appLog.logs(), {QStringLiteral("Login in progress...\n")}));
    // Exactly one failure line is logged for the one failed attempt.
    EXPECT_EQ(appLog.logs().filter(QRegularExpression(QStringLiteral("^Login failed: .+\n$"))).size(), 1);

    auto *phone = dialog->findChild<QLineEdit *>(QLatin1String(Names::loginPhoneEdit));
    auto *password = dialog->findChild<QLineEdit *>(QLatin1String(Names::loginPasswordEdit));
    // The phone field starts empty and the password is masked.
    EXPECT_TRUE(phone->text().isEmpty());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(phone->placeholderText(), QStringLiteral("Enter your phone number"));
    EXPECT_EQ(password->placeholderText(), QStringLiteral("Enter your password"));

    // A press beside the dialog does not close it; an empty password is refused.
    const QPoint beside(20, 200);
    QWidget *shade = window->childAt(beside);
    ASSERT_NE(shade, nullptr);
    QTest::mouseClick(shade, Qt::LeftButton, {}, shade->mapFrom(window.get(), beside));
    // The phone is typed with spaces around it but the password is left empty, so Login is refused
    // with a notice and the dialog stays open.
    QTest::keyClicks(phone, QStringLiteral(" 0911222333 "));
    clickAsOperator(buttonWithText(dialog, QStringLiteral("Login")));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(shell->noticeBar()->isVisible());
    EXPECT_EQ(shell->noticeBar()->text(), QStringLiteral("Please enter phone number and password"));

    QTest::keyClicks(password, QStringLiteral("right-pass"));
    const QPointer<QWidget> closing(dialog);
    // Enter in the password field submits; the dialog is then deleted and the cubit reaches its
    // success state.
    QTest::keyClick(password, Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return closing.isNull(); }));
    ASSERT_TRUE(eventually([&] { return coreCubit.is<LoginTamsoCoreSuccess>(); }));
    EXPECT_TRUE(
        test_support::containsInOrder(appLog.logs(), {QStringLiteral("Login successful! Navigating to step 2...\n"),
                                                      QStringLiteral("Login callback called successfully\n")}));
    // The secret store keeps the phone number trimmed.
    EXPECT_EQ(secretStore.values["phoneNumber"], "0911222333");
    EXPECT_EQ(currentRoute(), QStringLiteral("/dns_port"));

    // Failing again asks again; "Cancel" signs in no more.
    coreCubit.login(QStringLiteral("0911222333"), QStringLiteral("wrong"));
    dialog = waitForDialog(Names::loginDialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->findChild<QLineEdit *>(QLatin1String(Names::loginPhoneEdit))->text().isEmpty());
    answer(dialog, QStringLiteral("Cancel"));
    drainEvents();
    // Three UserLogin calls were made: the first wrong one, the right one and the second wrong
    // one; Cancel sends no further call.
    EXPECT_EQ(core.operationNames().count(QStringLiteral("UserLogin")), 3);
    EXPECT_TRUE(coreCubit.is<LoginTamsoCoreFailed>());
}

TEST_F(DnsPortScreenTest, ClosedWhileItsWriteRunsNothingFollows)
{
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("running"));
    createShell();
    // Deleted at once, or hidden and deleted only later.
    for (const bool deletedLater : {false, true}) {
        SCOPED_TRACE(deletedLater ? "deleted later" : "deleted at once");
        stack.clearCalls();
        const qsizetype linesBefore = appLog.logs().size();
        // The next modify is slowed by 800 ms, so the write is still running when the screen is
        // left.
        slowDownNext({QStringLiteral("modify")}, 800);
        openScreen();
        ASSERT_TRUE(waitForLoaded());
        // The first pass stores 1884, so the second pass uses 1885 to be an edit again.
        enter(QStringLiteral("https://plant.example"), QString::number(deletedLater ? 1885 : 1884));
        pressProceed();
        // Busy: the fields and the button take nothing.
        EXPECT_FALSE(dnsEdit()->isEnabled());
        EXPECT_FALSE(portEdit()->isEnabled());
        EXPECT_TRUE(proceedButton()->isBusy());
        ASSERT_TRUE(eventually([&] { return !stack.calls().isEmpty(); }));

        // In the second pass the replaced screen is kept alive after navigation instead of being
        // deleted at once.
        std::optional<ReplacedScreenHold> hold;
        if (deletedLater)
            hold.emplace(screen());
        // Navigating away while the write runs replaces the screen mid-write.
        shell->router()->navigate(QStringLiteral("/kepware"));
        // Waiting for the last write command, the port field, shows that the write itself went on
        // to its end.
        ASSERT_TRUE(eventually([&] { return commandDone(QStringLiteral("mqtt_mask_port"), linesBefore); }));
        // The write's end goes on without waiting: a status query it asked has run
        // once the commands asked so far have.
        test_support::finishCommandsAskedSoFar(processRunner);
        drainEvents();
        EXPECT_EQ(currentRoute(), QStringLiteral("/kepware"));
        EXPECT_TRUE(noDialogOpen());
        // No status query was made, no dialog opened and the route was kept: after its screen has
        // gone, the end of the write starts nothing.
        EXPECT_TRUE(stack.callTexts().filter(QStringLiteral("--status")).isEmpty());
    }
}

TEST_F(DnsPortScreenTest, ASignInThatFailsAfterTheScreenWasReplacedAsksNothing)
{
    test_support::CoreServiceSimulator core;
    useCoreService(core);
    TamsoCoreCubit coreCubit(bindings);
    createShell();
    openScreen(&coreCubit);
    ASSERT_TRUE(waitForLoaded());
    // The screen is kept alive after it is replaced, so that it still exists when the sign-in
    // fails.
    ReplacedScreenHold hold(screen());
    shell->router()->navigate(QStringLiteral("/loading"));

    // The failure arrives after the screen has been replaced, so it must open no dialog and log no
    // failure line.
    coreCubit.login(QStringLiteral("0911222333"), QStringLiteral("wrong"));
    ASSERT_TRUE(eventually([&] { return coreCubit.is<LoginTamsoCoreFailed>(); }));
    drainEvents();
    EXPECT_TRUE(noDialogOpen());
    EXPECT_TRUE(appLog.logs().filter(QRegularExpression(QStringLiteral("^Login failed: "))).isEmpty());
}

} // namespace
