#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWidget>

// Keeps the main window's title bar in the user's light or dark theme for
// apps (a child of the window, so it ends with it): applied whenever the window gets a native handle (Qt makes a new one
// when window flags change) and whenever the system reports a colourisation
// change.
class TitleBarThemeFollower : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit TitleBarThemeFollower(QWidget &window);
    ~TitleBarThemeFollower() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void apply();

    QPointer<QWidget> m_window;
};
