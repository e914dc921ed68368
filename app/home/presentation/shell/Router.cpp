#include "home/presentation/shell/Router.h"

#include "common/Console.h"
#include "home/presentation/ObjectNames.h"
#include "home/presentation/widgets/InitialFocus.h"

#include <QEvent>
#include <QVBoxLayout>

Router::Router(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QLatin1String(ObjectNames::router));
    // Without a name a screen reader announces a bare pane.
    setAccessibleName(QStringLiteral("Content"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void Router::addRoute(const QString &route, ScreenFactory factory)
{
    m_routes.insert(route, std::move(factory));
}

bool Router::hasRoute(const QString &route) const
{
    return m_routes.contains(resolve(route));
}

QString Router::resolve(const QString &route) const
{
    if (route.startsWith(QLatin1Char('/')))
        return route;
    const qsizetype lastSlash = m_currentRoute.lastIndexOf(QLatin1Char('/'));
    const QString base = lastSlash >= 0 ? m_currentRoute.left(lastSlash + 1) : QStringLiteral("/");
    return base + route;
}

void Router::navigate(const QString &route, const QVariantMap &arguments)
{
    const QString target = resolve(route);
    // The screen on display stays as it is: what the operator typed there, and
    // its work, survive a second request for it.
    if (m_currentScreen && target == m_currentRoute && arguments == m_currentArguments)
        return;
    const auto found = m_routes.constFind(target);
    if (found == m_routes.constEnd()) {
        Console::writeLine(QStringLiteral("Unknown route: ") + target);
        return;
    }
    QWidget *screen = (*found)(arguments);
    if (m_currentScreen) {
        layout()->removeWidget(m_currentScreen);
        m_currentScreen->hide();
        m_currentScreen->deleteLater();
    }
    m_currentScreen = screen;
    m_currentRoute = target;
    m_currentArguments = arguments;
    layout()->addWidget(screen);
    screen->show();
    focusCurrentScreen();
    emit routeChanged(target);
}

void Router::focusCurrentScreen()
{
    m_focusPending = false;
    if (!m_currentScreen)
        return;
    // Under a cover nothing here takes the focus; it comes when the cover goes.
    if (!isEnabled()) {
        m_focusPending = true;
        return;
    }
    QWidget *control = initialFocus(m_currentScreen);
    // Relative to the screen: the window itself may still be hidden.
    if (control && control->isVisibleTo(m_currentScreen) && control->isEnabled())
        control->setFocus(Qt::OtherFocusReason);
    else // the keys go nowhere rather than to a control outside the screen
        m_currentScreen->setFocus(Qt::OtherFocusReason);
}

void Router::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && isEnabled() && m_focusPending)
        focusCurrentScreen();
}
