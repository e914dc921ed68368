#pragma once

#include "GuiTestSupport.h"
#include "common/ConnectivityService.h"
#include "home/data/tamso_core/CoreSessionTokens.h"
#include "home/logic/bus_cli/BusCliCubit.h"
#include "home/logic/tamso_core/TamsoCoreCubit.h"
#include "home/presentation/dialogs/AppDialog.h"
#include "home/presentation/dialogs/FileChooser.h"
#include "home/presentation/shell/RootShell.h"
#include "home/presentation/shell/ScreenContext.h"
#include "platform/PlatformServices.h"
#include "support/FakeNetworkLink.h"
#include "support/LocalReleaseServer.h"
#include "support/StackTestFixture.h"

#include <QMainWindow>
#include <QTemporaryDir>

#include <memory>

class QLabel;

namespace gui_test {

// A root shell in a main window over a simulated stack: the program-wide
// objects of StackTestFixture (a CLI and a core record pointing at the
// simulated tool, periods of milliseconds), platform services whose program
// folder is temporary (the installation pointer lands there), and the
// installation and core state holders the screens use. The installation,
// progress and home routes show their screens over `context`; the service
// ports and DNS routes show empty stand-ins.
class StackShellTestFixture : public test_support::StackTestFixture
{
protected:
    StackShellTestFixture();
    void SetUp() override;
    void TearDown() override;

    // Builds and shows the shell, then registers the screens over `context`.
    void createShell();
    void navigate(const QString &route, const QVariantMap &arguments = {});
    QString currentRoute() const;
    QWidget *currentScreen() const;
    // Waits until the route is `route`; false when it does not come.
    bool waitForRoute(const QString &route, int timeoutMs = 10000);
    // The notice at the bottom of the window, when one is shown.
    QLabel *visibleNotice() const;
    // Any dialog drawn in the window (an open overlay dialog card).
    QWidget *visibleDialog() const;

    AppBindings programBindings;
    platform::PlatformServices platformServices;
    QTemporaryDir programDir;
    CoreSessionTokens coreTokens;
    test_support::FakeNetworkLink link;
    ConnectivityService connectivity;
    AppDialog appDialog;
    FileChooser fileChooser;

    std::unique_ptr<QMainWindow> window;
    RootShell *shell = nullptr;
    std::unique_ptr<BusCliCubit> busCliCubit;
    std::unique_ptr<TamsoCoreCubit> tamsoCoreCubit;
    ScreenContext context;
    // The home dashboard's status poll period. Long by default: a status
    // query of the simulated tool can take longer than a short period, and
    // refreshes that overlap would pile up.
    std::chrono::milliseconds homePollPeriod{60000};
    // The arguments "/service_ports" or "/dns_port" was last opened with.
    QVariantMap routeArguments;
};

// The same shell for the installation screens: the tool package comes from a
// local release server, whose answer a test chooses.
class InstallationShellTestFixture : public StackShellTestFixture
{
protected:
    void SetUp() override
    {
        StackShellTestFixture::SetUp();
        ASSERT_TRUE(server.isRunning());
        useReleaseMode(QString());
        createShell();
    }

    // See LocalReleaseServer::baseUrl ("" serves the package, "slow", "not-found").
    void useReleaseMode(const QString &mode)
    {
        setSetting(QStringLiteral("releaseRepositoryBaseUrl"), server.baseUrl(mode));
    }

    // A folder that does not exist yet.
    QString freshFolder() const { return stack.rootDir() + QStringLiteral("/fresh"); }

    test_support::LocalReleaseServer server;
};

} // namespace gui_test
