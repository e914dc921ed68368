// Temporary: screenshots of the port screens (not committed).
#include "PortScreensTestFixture.h"

#include "home/data/models/AppPortConfigModel.h"
#include "home/data/models/DnsPortConfigModel.h"
#include "home/logic/tamso_core/TamsoCoreCubit.h"
#include "home/presentation/dns_port/DnsPortObjectNames.h"
#include "home/presentation/dns_port/DnsPortScreen.h"
#include "home/presentation/service_ports/PortField.h"
#include "home/presentation/service_ports/ServicePortsObjectNames.h"
#include "home/presentation/service_ports/ServicePortsScreen.h"
#include "support/CoreServiceSimulator.h"
#include "support/StackTestFixture.h"

#include <QLineEdit>

namespace {
using namespace gui_test;
using namespace std::chrono_literals;

// Saves pictures of the port screens at fixed steps; fixed waits stand in for conditions, since
// nothing is asserted about the pictures.
class ScreenshotsTmp : public PortScreensTestFixture
{
protected:
    // Queued events are drained and 150 ms allowed so pending repaints land before the grab. Each
    // picture is saved as a PNG named after its step.
    void shot(const QString &name)
    {
        drainEvents();
        QTest::qWait(150);
        window->grab().save(QStringLiteral("/tmp/port-screens/%1.png").arg(name));
    }
};

TEST_F(ScreenshotsTmp, ServicePorts)
{
    // Skipped unless TAMSO_SHOTS is set, so ordinary runs write no files.
    if (qEnvironmentVariableIsEmpty("TAMSO_SHOTS"))
        GTEST_SKIP();
    QDir().mkpath(QStringLiteral("/tmp/port-screens"));
    // setStatuses takes database, data and core in that order, so only the data service is stopped
    // here.
    setStatuses(QStringLiteral("running"), QStringLiteral("stopped"), QStringLiteral("running"));
    // The uplink port is stored as the port HeldPort holds for the length of the test.
    test_support::HeldPort held;
    AppPortConfigModel stored;
    stored.uplinkPort = held.port();
    ASSERT_TRUE(test_support::runTask(storage.saveAppPortConfig(stored)).isSuccess());
    createShell();
    ScreenContext context = shell->context();
    // The screen is built with a 10 ms Timing and nextToDns set.
    showRoute(QStringLiteral("/service_ports"),
              [context](const QVariantMap &a) {
                  return new ServicePortsScreen(context, a, ServicePortsScreen::Timing{10ms});
              },
              {{QStringLiteral("nextToDns"), true}});
    QTest::qWait(2500);
    shot(QStringLiteral("service_ports_messages"));
    auto *data =
        shell->router()->currentScreen()->findChild<PortField *>(QLatin1String(ServicePortsObjectNames::dataPortField));
    data->edit()->setFocus();
    data->edit()->selectAll();
    // "80a" is not a number, so the field shows its invalid state for the picture.
    QTest::keyClicks(data->edit(), QStringLiteral("80a"));
    QTest::qWait(500);
    shot(QStringLiteral("service_ports_invalid"));
    // Every tool command starting with "utils" takes three seconds longer, so the picture taken
    // 400 ms after the next entry catches the check still running.
    SimulatedFault slow;
    slow.argsPrefix = {QStringLiteral("utils")};
    slow.delayMs = 3000;
    stack.addFault(slow);
    data->edit()->selectAll();
    QTest::keyClicks(data->edit(), QString::number(test_support::freeLocalPort()));
    QTest::qWait(400);
    shot(QStringLiteral("service_ports_checking"));
    QTest::qWait(3500);
    clickAsOperator(buttonWithText(shell->router()->currentScreen(), QStringLiteral("Hoàn thành")));
    waitForDialog(ServicePortsObjectNames::stopServicesDialog);
    shot(QStringLiteral("service_ports_stop_dialog"));
    answer(waitForDialog(ServicePortsObjectNames::stopServicesDialog), QStringLiteral("Cancel"));
    QTest::qWait(500);

    // With basedCmd cleared, the screen built again has no command to run, and the picture shows
    // that state.
    appInfor.cliInfor->basedCmd.clear();
    showRoute(QStringLiteral("/service_ports"), [context](const QVariantMap &a) {
        return new ServicePortsScreen(context, a, ServicePortsScreen::Timing{10ms});
    });
    QTest::qWait(500);
    shot(QStringLiteral("service_ports_missing_tool"));
}

TEST_F(ScreenshotsTmp, DnsPort)
{
    if (qEnvironmentVariableIsEmpty("TAMSO_SHOTS"))
        GTEST_SKIP();
    QDir().mkpath(QStringLiteral("/tmp/port-screens"));
    // The core simulator's port is stored as the downlink port, so the DNS screen reaches the
    // simulator.
    test_support::CoreServiceSimulator core;
    AppPortConfigModel ports;
    ports.downlinkPort = core.port();
    ASSERT_TRUE(test_support::runTask(storage.saveAppPortConfig(ports)).isSuccess());
    ASSERT_TRUE(test_support::runTask(
                    storage.saveDnsPortConfig(DnsPortConfigModel{QStringLiteral("mqtt.plant.example"), 1883, 9001}))
                    .isSuccess());
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("running"));
    // The test's own cubit replaces the shell's in the copied context, so login can be called on
    // it directly below.
    TamsoCoreCubit cubit(bindings);
    createShell();
    ScreenContext context = shell->context();
    context.tamsoCoreCubit = &cubit;
    showRoute(QStringLiteral("/dns_port"), [context](const QVariantMap &) { return new DnsPortScreen(context); });
    QTest::qWait(300);
    shot(QStringLiteral("dns_port_loaded"));
    auto *port = shell->router()->currentScreen()->findChild<QLineEdit *>(QLatin1String(DnsPortObjectNames::portEdit));
    // "12a" is not a number, so pressing the button opens the validation dialog.
    port->setText(QStringLiteral("12a"));
    clickAsOperator(buttonWithText(shell->router()->currentScreen(), QStringLiteral("Tiếp tục")));
    waitForDialog(DnsPortObjectNames::validationDialog);
    shot(QStringLiteral("dns_port_validation"));
    answer(waitForDialog(DnsPortObjectNames::validationDialog), QStringLiteral("Đóng"));
    port->setText(QStringLiteral("1884"));
    // The next "modify" command takes 1.5 s longer. The picture at 300 ms shows the busy state;
    // after the longer wait, the stop dialog is shown.
    SimulatedFault slow;
    slow.argsPrefix = {QStringLiteral("modify")};
    slow.delayMs = 1500;
    slow.times = 1;
    stack.addFault(slow);
    clickAsOperator(buttonWithText(shell->router()->currentScreen(), QStringLiteral("Tiếp tục")));
    QTest::qWait(300);
    shot(QStringLiteral("dns_port_busy"));
    QTest::qWait(2500);
    shot(QStringLiteral("dns_port_stop_dialog"));
    answer(waitForDialog(DnsPortObjectNames::coreStopDialog), QStringLiteral("Cancel"));
    QTest::qWait(300);
    showRoute(QStringLiteral("/dns_port"), [context](const QVariantMap &) { return new DnsPortScreen(context); });
    // A sign-in with the given phone number and password is started on the cubit directly, and the
    // test waits for the login dialog to appear.
    cubit.login(QStringLiteral("0900000000"), QStringLiteral("nope"));
    QWidget *dialog = waitForDialog(DnsPortObjectNames::loginDialog);
    dialog->findChild<QLineEdit *>(QLatin1String(DnsPortObjectNames::loginPhoneEdit))
        ->setText(QStringLiteral("0911222333"));
    dialog->findChild<QLineEdit *>(QLatin1String(DnsPortObjectNames::loginPasswordEdit))
        ->setText(QStringLiteral("secret"));
    shot(QStringLiteral("dns_port_login"));
    // The password is cleared before Login is pressed, and the picture taken right after the press
    // records the notice that follows.
    dialog->findChild<QLineEdit *>(QLatin1String(DnsPortObjectNames::loginPasswordEdit))->clear();
    clickAsOperator(buttonWithText(dialog, QStringLiteral("Login")));
    shot(QStringLiteral("dns_port_login_notice"));
}
} // namespace
