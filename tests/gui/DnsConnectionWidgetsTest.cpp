/*
 * Tests the DNS settings dialog and the badge that shows whether the stored data-service endpoint
 * can be reached, on the shell built by ShellTestFixture. Each test first saves a configuration
 * through the fixture's storage; the dialog and the badge then read it back from there. A local
 * QTcpServer serves as the endpoint, so closing it and saving another port turns the badge from
 * reachable to unreachable. The shell's shared DnsConnectionCubit monitors only while a badge
 * needs it: showing a badge starts the checks, deleting it stops them, and a badge on a replaced
 * screen must not stop the checks that a newer badge relies on.
 */
#include "KepwareScreenTestFixture.h"
#include "ShellTestFixture.h"

#include "GuiTestSupport.h"
#include "home/logic/dns_connection/DnsConnectionCubit.h"
#include "home/presentation/ObjectNames.h"
#include "home/presentation/shell/SideMenu.h"
#include "home/presentation/widgets/DnsConnectionStatus.h"
#include "home/presentation/widgets/DnsUpdateDialog.h"
#include "home/presentation/widgets/NoticeBar.h"
#include "support/TaskTestHelpers.h"

#include <QAction>
#include <QLineEdit>
#include <QTcpServer>

namespace {

using namespace gui_test;
using test_support::runTask;

class DnsConnectionWidgetsTest : public ShellTestFixture
{
protected:
    // Returns null if the dialog has no line edit of that name, so the callers below rely on the
    // names existing.
    QLineEdit *field(QWidget *dialog, const char *name) { return dialog->findChild<QLineEdit *>(QLatin1String(name)); }
};

TEST_F(DnsConnectionWidgetsTest, TheDialogSavesOnlyAHostAndTwoValidPorts)
{
    createShell();
    // Stored first, so the dialog has known values to put in its fields when it opens.
    ASSERT_TRUE(
        runTask(storage.saveDnsPortConfig(DnsPortConfigModel{QStringLiteral("old.example"), 1883, 8080})).isSuccess());
    int updates = 0;
    // The callback runs on a successful save; counting its calls shows that the refused attempts
    // below did not trigger it.
    auto task = DnsUpdateDialog::show(shell, DnsPortSettings(&storage), [&updates] { ++updates; });
    QWidget *dialog = waitForVisible(window.get(), QLatin1String(ObjectNames::dnsUpdateDialog));
    ASSERT_NE(dialog, nullptr);
    // The stored values fill the fields.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return field(dialog, ObjectNames::dnsUpdateDnsEdit)->text() == QLatin1String("old.example"); }));
    EXPECT_EQ(field(dialog, ObjectNames::dnsUpdateUplinkEdit)->text(), QStringLiteral("1883"));

    // Each row breaks one rule: a host of only spaces, an uplink of 0, an uplink of 70000 (above
    // 65535), and a downlink that is not a number; every one must leave the dialog open.
    const struct
    {
        QString dns, uplink, downlink;
    } refused[] = {
        {QStringLiteral("  "), QStringLiteral("1883"), QStringLiteral("8080")},
        {QStringLiteral("mqtt.example"), QStringLiteral("0"), QStringLiteral("8080")},
        {QStringLiteral("mqtt.example"), QStringLiteral("70000"), QStringLiteral("8080")},
        {QStringLiteral("mqtt.example"), QStringLiteral("1883"), QStringLiteral("port")},
    };
    for (const auto &values : refused) {
        field(dialog, ObjectNames::dnsUpdateDnsEdit)->setText(values.dns);
        field(dialog, ObjectNames::dnsUpdateUplinkEdit)->setText(values.uplink);
        field(dialog, ObjectNames::dnsUpdateDownlinkEdit)->setText(values.downlink);
        clickAsOperator(dialog->findChild<QWidget *>(QLatin1String(ObjectNames::dnsUpdateSaveButton)));
        EXPECT_TRUE(dialog->isVisible()) << values.uplink.toStdString();
    }

    // The host is typed with surrounding spaces; the stored value checked at the end is the
    // trimmed host.
    field(dialog, ObjectNames::dnsUpdateDnsEdit)->setText(QStringLiteral(" mqtt.example "));
    field(dialog, ObjectNames::dnsUpdateUplinkEdit)->setText(QStringLiteral("1884"));
    field(dialog, ObjectNames::dnsUpdateDownlinkEdit)->setText(QStringLiteral("8081"));
    clickAsOperator(dialog->findChild<QWidget *>(QLatin1String(ObjectNames::dnsUpdateSaveButton)));
    // The show task ends only after the valid save, and the callback has run exactly once despite
    // the four refused attempts.
    runTask(std::move(task));
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(*runTask(storage.loadDnsPortConfig()).data(),
              (DnsPortConfigModel{QStringLiteral("mqtt.example"), 1884, 8081}));
}

TEST_F(DnsConnectionWidgetsTest, TheBadgeFollowsTheEndpointAndTheDialogRechecksOnSave)
{
    createShell();
    QTcpServer endpoint;
    // Listening on an ephemeral localhost port gives a real endpoint that is reachable until
    // close() is called.
    ASSERT_TRUE(endpoint.listen(QHostAddress::LocalHost));
    ASSERT_TRUE(runTask(storage.saveDnsPortConfig(DnsPortConfigModel{QStringLiteral("127.0.0.1"),
                                                                     static_cast<int>(endpoint.serverPort()), 8080}))
                    .isSuccess());

    auto *badge = new DnsConnectionStatus(shell->context(), shell);
    // Before its first check, the badge reports unreachable rather than reachable.
    EXPECT_EQ(badge->shownState(), QStringLiteral("unreachable")); // red before any check
    // Showing the badge starts the checks, which find the listening server and set the shared
    // cubit to monitoring.
    badge->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return badge->shownState() == QLatin1String("reachable"); }));
    EXPECT_EQ(badge->labelText(), QStringLiteral("Data service port: %1").arg(endpoint.serverPort()));
    EXPECT_TRUE(shell->context().dnsConnectionCubit->isMonitoring());

    // The endpoint moves: the operator saves it in the dialog.
    endpoint.close();
    badge->openUpdateDialog();
    QWidget *dialog = waitForVisible(window.get(), QLatin1String(ObjectNames::dnsUpdateDialog));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !field(dialog, ObjectNames::dnsUpdateDnsEdit)->text().isEmpty(); }));
    field(dialog, ObjectNames::dnsUpdateUplinkEdit)->setText(QStringLiteral("9"));
    clickAsOperator(dialog->findChild<QWidget *>(QLatin1String(ObjectNames::dnsUpdateSaveButton)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return badge->shownState() == QLatin1String("unreachable"); }));
    EXPECT_EQ(shell->noticeBar()->text(), QStringLiteral("DNS configuration updated successfully"));
    EXPECT_EQ(badge->labelText(), QStringLiteral("Data service port: 9"));

    // Deleting the only badge stops the shared cubit's monitoring.
    delete badge;
    EXPECT_FALSE(shell->context().dnsConnectionCubit->isMonitoring());
}

TEST_F(DnsConnectionWidgetsTest, TheBadgeSaysWhenNoPortIsStored)
{
    createShell();
    auto *badge = new DnsConnectionStatus(shell->context(), shell);
    badge->show();
    // The load has ended once the holder has checked the (missing) endpoint.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->context().dnsConnectionCubit->isMonitoring(); }));
    // Monitoring starts before the badge's label is updated from the load, so pending events are
    // drained before reading the label.
    drainEvents();
    EXPECT_EQ(badge->labelText(), QStringLiteral("Data service port: not set"));
    EXPECT_EQ(badge->accessibleName(), QStringLiteral("Data service port: not set"));
    delete badge;
}

// Uses the screen fixture, whose opened screen carries the badge, to test how monitoring survives
// navigation.
class KepwareBadgeTest : public KepwareScreenTestFixture
{};

TEST_F(KepwareBadgeTest, TheBadgeOnDisplayKeepsTheChecksGoing)
{
    QTcpServer endpoint;
    ASSERT_TRUE(endpoint.listen(QHostAddress::LocalHost));
    ASSERT_TRUE(runTask(storage.saveDnsPortConfig(DnsPortConfigModel{QStringLiteral("127.0.0.1"),
                                                                     static_cast<int>(endpoint.serverPort()), 8080}))
                    .isSuccess());
    openScreen();
    DnsConnectionCubit *monitor = shell->context().dnsConnectionCubit;
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->isMonitoring(); }));

    // "Kepware" again while it is shown.
    const QPointer<QWidget> shown = shell->router()->currentScreen();
    // Triggering the menu entry of the screen already shown keeps that same screen instance, and
    // monitoring goes on.
    shell->sideMenu()->kepwareAction()->trigger();
    drainEvents();
    EXPECT_EQ(shell->router()->currentScreen(), shown);
    EXPECT_TRUE(monitor->isMonitoring());

    // Away and back before the replaced screen is gone: its badge goes after
    // the new one came, and the new one keeps the checks.
    shell->router()->navigate(QStringLiteral("/home"));
    shell->router()->navigate(QStringLiteral("/kepware"));
    drainEvents();
    EXPECT_TRUE(shown.isNull());
    EXPECT_TRUE(monitor->isMonitoring());
    // Lets the new screen finish its load before the test ends.
    waitUntilLoaded();
}

} // namespace
