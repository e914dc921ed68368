#include "home/presentation/shell/RouteTable.h"

#include "home/presentation/shell/LoadingScreen.h"
#include "home/presentation/shell/Router.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Stands in for a screen that is not built yet.
QWidget *placeholder(const QString &route)
{
    auto *screen = new QWidget;
    screen->setObjectName(QStringLiteral("placeholderScreen"));
    auto *layout = new QVBoxLayout(screen);
    auto *label = new QLabel(route, screen);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return screen;
}

} // namespace

void registerRoutes(Router &router, const ScreenContext *context)
{
    Q_UNUSED(context);
    router.addRoute(QStringLiteral("/loading"), [](const QVariantMap &) { return new LoadingScreen; });
    for (const char *route :
         {"/setting", "/installation_prepare", "/service_ports", "/dns_port", "/home", "/login", "/kepware"}) {
        const QString name = QLatin1String(route);
        router.addRoute(name, [name](const QVariantMap &) { return placeholder(name); });
    }
}
