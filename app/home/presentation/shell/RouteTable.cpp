/*
 * Registers one factory per route with the router; each factory builds a fresh screen whenever its
 * route is navigated to. Factories capture the context pointer and dereference it only at build
 * time, so a screen copies the context's fields as set at that moment, such as the notice bar that
 * RootShell::start adds.
 */
#include "home/presentation/shell/RouteTable.h"

#include "home/presentation/dns_port/DnsPortScreen.h"
#include "home/presentation/fleet/FleetScreen.h"
#include "home/presentation/home/HomeScreen.h"
#include "home/presentation/installation_prepare/InstallationPrepareScreen.h"
#include "home/presentation/kepware/KepwareDevicesScreen.h"
#include "home/presentation/login/LoginScreen.h"
#include "home/presentation/service_ports/ServicePortsScreen.h"
#include "home/presentation/setting/SettingScreen.h"
#include "home/presentation/shell/LoadingScreen.h"
#include "home/presentation/shell/Router.h"

#include "common/AppSettings.h"

namespace {

// The dashboard polls at the configured period (shorter in soak runs).
std::chrono::milliseconds homeStatusPollPeriod(const ScreenContext &context)
{
    const AppSettings *settings = context.flows.settings();
    // Without settings, the screen's own default period is used; otherwise the configured
    // milliseconds: 5000 gives a five-second poll.
    if (!settings)
        return HomeScreen::kStatusPollPeriod;
    return std::chrono::milliseconds(settings->homeStatusPollIntervalMs());
}

} // namespace

void registerRoutes(Router &router, const ScreenContext *context)
{
    // The loading screen is the only one built without the context.
    router.addRoute(QStringLiteral("/loading"), [](const QVariantMap &) { return new LoadingScreen; });

    router.addRoute(QStringLiteral("/setting"), [context](const QVariantMap &) { return new SettingScreen(*context); });

    router.addRoute(QStringLiteral("/installation_prepare"),
                    [context](const QVariantMap &) { return new InstallationPrepareScreen(*context); });

    // Only this route passes the navigation arguments on to its screen; the others ignore them.
    router.addRoute(QStringLiteral("/service_ports"), [context](const QVariantMap &arguments) { return new ServicePortsScreen(*context, arguments); });

    router.addRoute(QStringLiteral("/dns_port"), [context](const QVariantMap &) { return new DnsPortScreen(*context); });

    router.addRoute(QStringLiteral("/home"), [context](const QVariantMap &) {
        return new HomeScreen(*context, homeStatusPollPeriod(*context));
    });

    router.addRoute(QStringLiteral("/login"), [context](const QVariantMap &) { return new LoginScreen(*context); });

    router.addRoute(QStringLiteral("/kepware"), [context](const QVariantMap &) { return new KepwareDevicesScreen(*context); });

    router.addRoute(QStringLiteral("/fleet"), [context](const QVariantMap &) { return new FleetScreen(*context); });
}
