/*
 * Re-applies the system title-bar theme to one window when it gets a new native handle, seen by a
 * Qt event filter on the window, or when Windows reports a colourisation change, seen by an
 * application-wide native filter; the window owns this object.
 */
#include "TitleBarThemeFollower.h"

#include "platform/windows/WindowsTitleBarTheme.h"

#include <QCoreApplication>
#include <QEvent>

TitleBarThemeFollower::TitleBarThemeFollower(QWidget &window)
    : QObject(&window)
    , m_window(&window)
{
    window.installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
    apply();
}

TitleBarThemeFollower::~TitleBarThemeFollower()
{
    // The follower dies with its window, which may happen after the application object is gone, so
    // the native filter is removed only while one exists.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TitleBarThemeFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::WinIdChange)
        apply();
    return false;
}

bool TitleBarThemeFollower::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "windows_generic_MSG" || !m_window)
        return false;
    const auto *native = static_cast<const MSG *>(message);
    // Every top-level window gets this message, so only the one addressed to this window
    // re-applies.
    if (native->message == WM_DWMCOLORIZATIONCOLORCHANGED &&
        native->hwnd == reinterpret_cast<HWND>(m_window->internalWinId()))
        apply();
    return false;
}

void TitleBarThemeFollower::apply()
{
    // internalWinId() is 0 until Qt has made the native window; asking for
    // winId() here would make it too early.
    if (m_window && m_window->internalWinId())
        platform::applyTitleBarTheme(reinterpret_cast<HWND>(m_window->internalWinId()));
}
