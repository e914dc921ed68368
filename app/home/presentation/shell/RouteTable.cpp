#include "home/presentation/shell/RouteTable.h"

#include "home/presentation/home/HomeScreen.h"
#include "home/presentation/installation_prepare/InstallationPrepareScreen.h"
#include "home/presentation/kepware/KepwareDevicesScreen.h"
#include "home/presentation/login/LoginScreen.h"
#include "home/presentation/setting/SettingScreen.h"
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

    router.addRoute(QStringLiteral("/setting"), [context](const QVariantMap &) { return new SettingScreen(*context); });

    router.addRoute(QStringLiteral("/installation_prepare"),
                    [context](const QVariantMap &) { return new InstallationPrepareScreen(*context); });

    router.addRoute(QStringLiteral("/service_ports"), placeholder(QStringLiteral("/service_ports")));

    router.addRoute(QStringLiteral("/dns_port"), placeholder(QStringLiteral("/dns_port")));

    router.addRoute(QStringLiteral("/home"), [context](const QVariantMap &) { return new HomeScreen(*context); });

    router.addRoute(QStringLiteral("/login"), [context](const QVariantMap &) { return new LoginScreen(*context); });

    router.addRoute(QStringLiteral("/kepware"), [context](const QVariantMap &) { return new KepwareDevicesScreen(*context); });
}
