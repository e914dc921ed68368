#pragma once

#include <QMap>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>

// Shows the screen of one route at a time in the content area. There is no
// back stack: navigating builds the new screen and deletes the old one, so a
// screen's timers and pending work end with it. A route without a leading "/"
// is resolved against the current route ("login" from "/home" is "/login").
// The new screen's first control (InitialFocus.h) gets the keyboard focus.
class Router : public QWidget
{
    Q_OBJECT
public:
    using ScreenFactory = std::function<QWidget *(const QVariantMap &arguments)>;

    explicit Router(QWidget *parent = nullptr);

    void addRoute(const QString &route, ScreenFactory factory);
    bool hasRoute(const QString &route) const;

    // Replaces the current screen; an unknown route is reported on the
    // console and changes nothing, and so does the route on display asked
    // for again with the same arguments.
    void navigate(const QString &route, const QVariantMap &arguments = {});

    QString currentRoute() const { return m_currentRoute; }
    QWidget *currentScreen() const { return m_currentScreen; }

    QString resolve(const QString &route) const;

signals:
    void routeChanged(const QString &route);

protected:
    void changeEvent(QEvent *event) override;

private:
    void focusCurrentScreen();

    QMap<QString, ScreenFactory> m_routes;
    QString m_currentRoute;
    QVariantMap m_currentArguments;
    QPointer<QWidget> m_currentScreen;
    // The current screen was shown under a cover and waits for the focus.
    bool m_focusPending = false;
};
