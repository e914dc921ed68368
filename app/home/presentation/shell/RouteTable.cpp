#include "home/presentation/shell/RouteTable.h"

#include "home/presentation/dns_port/DnsPortScreen.h"
#include "home/presentation/login/LoginScreen.h"
#include "home/presentation/service_ports/ServicePortsScreen.h"
#include "home/presentation/shell/LoadingScreen.h"
#include "home/presentation/shell/Router.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Stands in for a screen that is not built yet.
Router::ScreenFactory placeholder(const QString &route)
{
    return [route](const QVariantMap &) {
        auto *screen = new QWidget;
        screen->setObjectName(QStringLiteral("placeholderScreen"));
        auto *layout = new QVBoxLayout(screen);
        auto *label = new QLabel(route, screen);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        return screen;
    };
}

} // namespace

void registerRoutes(Router &router, const ScreenContext *context)
{
    router.addRoute(QStringLiteral("/loading"), [](const QVariantMap &) { return new LoadingScreen; });

    router.addRoute(QStringLiteral("/setting"), placeholder(QStringLiteral("/setting")));

    router.addRoute(QStringLiteral("/installation_prepare"), placeholder(QStringLiteral("/installation_prepare")));

    router.addRoute(QStringLiteral("/service_ports"), [context](const QVariantMap &arguments) { return new ServicePortsScreen(*context, arguments); });

    router.addRoute(QStringLiteral("/dns_port"), [context](const QVariantMap &) { return new DnsPortScreen(*context); });

    router.addRoute(QStringLiteral("/home"), placeholder(QStringLiteral("/home")));

    router.addRoute(QStringLiteral("/login"), [context](const QVariantMap &) { return new LoginScreen(*context); });

    router.addRoute(QStringLiteral("/kepware"), placeholder(QStringLiteral("/kepware")));
}
