#pragma once

#include "GuiTestSupport.h"
#include "ShellTestFixture.h"
#include "common/records/TamsoCliModel.h"
#include "home/data/tamso_core/CoreSessionTokens.h"
#include "home/presentation/ObjectNames.h"
#include "home/presentation/shell/Router.h"
#include "support/EventLoopMarkers.h"
#include "support/SimulatedStack.h"
#include "support/TaskTestHelpers.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>

#include <functional>

namespace gui_test {

// A root shell whose CLI record points at a simulated stack (tool and `sc`
// simulators), with the network and token objects the core-service client
// needs. Screens under test are shown through the shell's router, built by a
// factory the test gives (so it can hand in short periods or extra holders).
class PortScreensTestFixture : public ShellTestFixture
{
protected:
    PortScreensTestFixture()
    {
        TamsoCliModel cli;
        cli.version = QStringLiteral("0.5.5");
        cli.installationDir = stack.installationDir();
        cli.basedCmd = stack.basedCmd();
        appInfor.cliInfor = cli;
        bindings.network = &network;
        bindings.coreTokens = &tokens;
    }

    void SetUp() override
    {
        ASSERT_TRUE(stack.isValid());
        ASSERT_TRUE(settingsDir.isValid());
        stack.writePublicToml(SimulatedStack::defaultPublicTomlText());
    }

    void TearDown() override
    {
        ShellTestFixture::TearDown();
        // A command the screens started may still run and would report to
        // this test's log. A port check asks its commands one after another
        // (the service's status, then the port), so a round may ask the next.
        for (int round = 0; round < 3; ++round) {
            test_support::finishCommandsAskedSoFar(processRunner);
            drainEvents();
        }
    }

    // Shows `route` as `factory` builds it, with `arguments`; answers the screen.
    QWidget *showRoute(const QString &route, Router::ScreenFactory factory, const QVariantMap &arguments = {})
    {
        shell->router()->addRoute(route, std::move(factory));
        shell->router()->navigate(route, arguments);
        return shell->router()->currentScreen();
    }

    QString currentRoute() const { return shell->router()->currentRoute(); }

    // A valid public.toml with these ports (the MQTT port is the data port).
    void writePublicTomlPorts(int databasePort, int dataPort, int corePort)
    {
        QString text = SimulatedStack::defaultPublicTomlText();
        text.replace(QStringLiteral("5550"), QString::number(databasePort))
            .replace(QStringLiteral("2220"), QString::number(dataPort))
            .replace(QStringLiteral("12345"), QString::number(corePort));
        stack.writePublicToml(text);
    }

    void setStatuses(const QString &database, const QString &data, const QString &core)
    {
        stack.setServiceStatus(QStringLiteral("postgres"), database);
        stack.setServiceStatus(QStringLiteral("mosquitto"), data);
        stack.setServiceStatus(QStringLiteral("tamso-core"), core);
    }

    // The next tool command whose arguments start with `argsPrefix` takes `delayMs` longer.
    void slowDownNext(const QStringList &argsPrefix, int delayMs)
    {
        SimulatedFault slow;
        slow.argsPrefix = argsPrefix;
        slow.delayMs = delayMs;
        slow.times = 1;
        stack.addFault(slow);
    }

    // Waits for `condition` as long as a few tool commands may take on a busy
    // machine (each is a process of its own).
    static bool eventually(const std::function<bool()> &condition)
    {
        return QTest::qWaitFor(condition, kCommandsTimeoutMs);
    }

    // The visible dialog named `name`, once it shows.
    QWidget *waitForDialog(const char *name)
    {
        return waitForVisible(window.get(), QLatin1String(name), kCommandsTimeoutMs);
    }

    QString dialogText(QWidget *dialog) const { return labelText(dialog, QLatin1String(ObjectNames::dialogMessage)); }
    QString dialogTitle(QWidget *dialog) const { return labelText(dialog, QLatin1String(ObjectNames::dialogTitle)); }

    // Presses `button` of `dialog` and waits until the dialog is gone.
    void answer(QWidget *dialog, const QString &button)
    {
        ASSERT_NE(dialog, nullptr);
        QPushButton *target = buttonWithText(dialog, button);
        ASSERT_NE(target, nullptr) << button.toStdString();
        const QPointer<QWidget> closing(dialog);
        clickAsOperator(target);
        ASSERT_TRUE(eventually([&] { return closing.isNull(); }));
    }

    // The tool command whose logged form contains `command` was started (at
    // log line `from` or later) and answered "Done" afterwards.
    bool commandDone(const QString &command, qsizetype from = 0) const
    {
        const QStringList lines = appLog.logs();
        const QRegularExpression started(QStringLiteral("^Excute cmd: .*") + QRegularExpression::escape(command) +
                                         QStringLiteral(".*\n$"));
        const qsizetype at = lines.indexOf(started, from);
        return at >= 0 && lines.indexOf(QStringLiteral("Done\n"), at) > at;
    }

    // No dialog of any kind is open in the window.
    bool noDialogOpen() const
    {
        for (QFrame *card : window->findChildren<QFrame *>()) {
            if (card->inherits("OverlayDialog") && card->isVisible())
                return false;
        }
        return true;
    }

    static constexpr int kCommandsTimeoutMs = 60000;

    SimulatedStack stack;
    QNetworkAccessManager network;
    CoreSessionTokens tokens;
};

} // namespace gui_test
