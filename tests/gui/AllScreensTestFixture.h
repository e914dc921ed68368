#pragma once

#include "GuiTestSupport.h"
#include "PortScreensTestFixture.h"
#include "common/records/AppPortConfigModel.h"
#include "home/logic/tamso_core/TamsoCoreCubit.h"
#include "home/presentation/ObjectNames.h"
#include "home/presentation/home/HomeObjectNames.h"
#include "home/presentation/shell/Router.h"
#include "support/CoreServiceSimulator.h"
#include "support/TaskTestHelpers.h"

#include <QApplication>

namespace gui_test {

// Every screen of the route table in a shown and active window (keyboard
// focus needs one): the tool and `sc` simulators of PortScreensTestFixture,
// and a core service simulator that knows two devices.
class AllScreensTestFixture : public PortScreensTestFixture
{
protected:
    static inline const QStringList kRoutes{QStringLiteral("/setting"),  QStringLiteral("/login"),
                                            QStringLiteral("/dns_port"), QStringLiteral("/service_ports"),
                                            QStringLiteral("/home"),     QStringLiteral("/kepware")};

    void SetUp() override
    {
        PortScreensTestFixture::SetUp();
        ASSERT_TRUE(core.isRunning()) << core.startFailure().toStdString();
        AppPortConfigModel config;
        config.downlinkPort = core.port();
        ASSERT_TRUE(test_support::runTask(storage.saveAppPortConfig(config)).isSuccess());
        nlohmann::ordered_json devices = nlohmann::ordered_json::array();
        devices.push_back({{"deviceId", "PLC.01"}, {"orderNumber", 1}, {"port", 502}});
        devices.push_back({{"deviceId", "PLC.02"}, {"orderNumber", 2}, {"port", 503}});
        core.control({{"devices", devices}});
        createShell();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override
    {
        // A call still on its way when the network goes would never end.
        if (shell) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return !coreCubit()->is<ShowLoading>(); }, kCommandsTimeoutMs));
        }
        PortScreensTestFixture::TearDown();
    }

    TamsoCoreCubit *coreCubit() const { return shell->context().tamsoCoreCubit; }
    QWidget *currentScreen() const { return shell->router()->currentScreen(); }

    // Shows `route` as the route table builds it and waits until the screen
    // has drawn what its first work brings.
    void openRoute(const QString &route)
    {
        shell->router()->navigate(route);
        ASSERT_EQ(shell->router()->currentRoute(), route);
        if (route == QLatin1String("/home")) {
            ASSERT_TRUE(
                eventually([&] { return !findVisible(window.get(), QLatin1String(HomeObjectNames::loadingSpinner)); }));
        } else if (route == QLatin1String("/kepware")) {
            ASSERT_TRUE(eventually([&] { return coreCubit()->is<KepwareDevicesLoaded>(); }));
        }
    }

    // A key pressed as on the keyboard: it goes to the widget with the focus.
    void press(Qt::Key key) { QTest::keyClick(window->windowHandle(), key); }
    static QWidget *focused() { return QApplication::focusWidget(); }

    // The side menu's entry for `action` (an object name of ObjectNames).
    QWidget *menuEntry(const char *action) const
    {
        return window->findChild<QWidget *>(QLatin1String(action) + QStringLiteral("Button"));
    }
    void openMenu() { clickAsOperator(window->findChild<QWidget *>(QLatin1String(ObjectNames::menuButton))); }

    test_support::CoreServiceSimulator core;
};

// A widget and its named ancestors, for failure messages ("router/homeScreen/homeStartButton").
inline QString describe(const QWidget *widget)
{
    QStringList names;
    for (const QWidget *at = widget; at && !at->isWindow(); at = at->parentWidget()) {
        if (!at->objectName().isEmpty())
            names.prepend(at->objectName());
    }
    return widget ? names.join(QLatin1Char('/')) + QStringLiteral(" (") + widget->metaObject()->className() +
                        QLatin1Char(')')
                  : QStringLiteral("nothing");
}

} // namespace gui_test
