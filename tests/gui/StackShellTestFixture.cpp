#include "StackShellTestFixture.h"
#include "ShellWindow.h"
#include "home/presentation/ObjectNames.h"
#include "home/presentation/home/HomeScreen.h"
#include "home/presentation/installation_prepare/InstallationPrepareScreen.h"
#include "home/presentation/setting/SettingScreen.h"
#include "home/presentation/shell/Router.h"
#include "home/presentation/widgets/NoticeBar.h"
#include "home/presentation/widgets/OverlayDialog.h"
#include "support/EventLoopMarkers.h"
#include "support/PlatformFakes.h"
#include "support/TaskTestHelpers.h"

namespace gui_test {

StackShellTestFixture::StackShellTestFixture()
    : connectivity(&link, QStringLiteral("probe.invalid"), [](QString) -> QCoro::Task<bool> { co_return true; })
{
    TamsoCoreModel core;
    core.installationDir = stack.installationDir();
    core.basedCmd = stack.basedCmd();
    appInfor.coreInfor = core;

    test_support::placeProgramIn(platformServices, programDir.path());

    programBindings = bindings();
    programBindings.platform = &platformServices;
    programBindings.coreTokens = &coreTokens;
}

void StackShellTestFixture::SetUp()
{
    StackTestFixture::SetUp();
    ASSERT_TRUE(programDir.isValid());
}

void StackShellTestFixture::TearDown()
{
    window.reset();
    drainEvents();
    busCliCubit.reset();
    tamsoCoreCubit.reset();
    // Commands the closed screens asked for still end and log into this
    // test's objects: wait for them behind one more command of our own.
    stack.clearFaults();
    for (int round = 0; round < 2; ++round) {
        test_support::finishCommandsAskedSoFar(processRunner);
        drainEvents();
    }
}

void StackShellTestFixture::createShell()
{
    RootShell::Services services;
    services.flows = ScreenFlows(programBindings);
    services.connectivity = &connectivity;
    services.appDialog = &appDialog;
    services.fileChooser = &fileChooser;
    // The screen under test is opened by the test, not by the boot routing.
    services.startApplication = false;
    services.exitProgram = [](QWidget *) {};
    shell = showShellInWindow(services, window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Keyboard focus needs an active window.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    shell->start();
    shell->noticeBar()->setDurationOverride(std::chrono::milliseconds(60000));

    // The shell's own holders when it has them, else this test's.
    context = shell->context();
    if (!context.busCliCubit) {
        busCliCubit = std::make_unique<BusCliCubit>(programBindings);
        context.busCliCubit = busCliCubit.get();
    }
    if (!context.tamsoCoreCubit) {
        tamsoCoreCubit = std::make_unique<TamsoCoreCubit>(programBindings);
        context.tamsoCoreCubit = tamsoCoreCubit.get();
    }
    Router *router = shell->router();
    router->addRoute(QStringLiteral("/setting"), [this](const QVariantMap &) { return new SettingScreen(context); });
    router->addRoute(QStringLiteral("/installation_prepare"),
                     [this](const QVariantMap &) { return new InstallationPrepareScreen(context); });
    router->addRoute(QStringLiteral("/home"), [this](const QVariantMap &) {
        // The poll period a test chooses; never the real 15 seconds.
        return new HomeScreen(context, homePollPeriod);
    });
    // The next wizard steps stand in empty, so only the screen under test acts.
    for (const QString &route : {QStringLiteral("/service_ports"), QStringLiteral("/dns_port")}) {
        router->addRoute(route, [this](const QVariantMap &arguments) {
            routeArguments = arguments;
            return new QWidget;
        });
    }
}

void StackShellTestFixture::navigate(const QString &route, const QVariantMap &arguments)
{
    shell->router()->navigate(route, arguments);
}

QString StackShellTestFixture::currentRoute() const
{
    return shell->router()->currentRoute();
}

QWidget *StackShellTestFixture::currentScreen() const
{
    return shell->router()->currentScreen();
}

bool StackShellTestFixture::waitForRoute(const QString &route, int timeoutMs)
{
    return QTest::qWaitFor([&] { return currentRoute() == route; }, timeoutMs);
}

QLabel *StackShellTestFixture::visibleNotice() const
{
    return findVisible<QLabel>(window.get(), QLatin1String(ObjectNames::noticeBar));
}

QWidget *StackShellTestFixture::visibleDialog() const
{
    for (OverlayDialog *dialog : window->findChildren<OverlayDialog *>()) {
        if (dialog->isOpen())
            return dialog;
    }
    return nullptr;
}

} // namespace gui_test
