/*
 * Owns the tray icon and its two-entry menu, and turns clicks and menu choices into the
 * showRequested, exitRequested and noticeClicked signals. The constructor tries to show the icon
 * at once. While no notification area is available, a timer repeats the attempt until the area
 * appears or the attempts run out, and a console line then records that no icon is shown.
 */
#include "home/presentation/shell/TrayController.h"

#include "common/Console.h"

TrayController::TrayController(QObject *parent)
    : QObject(parent)
{
    m_menu.setObjectName(QStringLiteral("trayMenu"));
    m_open = m_menu.addAction(QStringLiteral("Open App"));
    m_open->setObjectName(QStringLiteral("trayOpenAction"));
    m_exit = m_menu.addAction(QStringLiteral("Exit"));
    m_exit->setObjectName(QStringLiteral("trayExitAction"));
    connect(m_open, &QAction::triggered, this, &TrayController::showRequested);
    connect(m_exit, &QAction::triggered, this, &TrayController::exitRequested);

    // No tool tip: the icon alone stands for the program.
    m_icon.setIcon(QIcon(QStringLiteral(":/ui/icons/app_icon.svg")));
    m_icon.setContextMenu(&m_menu);
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayController::onActivated);
    connect(&m_icon, &QSystemTrayIcon::messageClicked, this, &TrayController::noticeClicked);

    // The timer repeats, but each failed attempt restarts it, and success or giving up stops it.
    m_retry.setInterval(5000);
    connect(&m_retry, &QTimer::timeout, this, &TrayController::tryToShow);
    tryToShow();
}

void TrayController::tryToShow()
{
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_retry.stop();
        m_icon.show();
        return;
    }
    // Post-decrement, starting from 5: the counts 5 to 1 each restart the timer, so the first try
    // plus five retries make six tries over about 25 seconds before the program gives up.
    if (m_attemptsLeft-- > 0) {
        m_retry.start();
        return;
    }
    m_retry.stop();
    Console::writeLine(QStringLiteral("No notification area: the tray icon is not shown"));
}

void TrayController::showNotice(const QString &title, const QString &message)
{
    // When the icon never appeared, the notice is dropped.
    if (m_icon.isVisible())
        m_icon.showMessage(title, message, QSystemTrayIcon::Warning);
}

void TrayController::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    // A single click and a double click both ask for the window.
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick:
        Console::writeLine(QStringLiteral("onTrayIconMouseDown - showing app"));
        emit showRequested();
        break;
    case QSystemTrayIcon::Context:
        // The icon's menu pops up by itself.
        Console::writeLine(QStringLiteral("onTrayIconRightMouseDown"));
        break;
    default:
        break;
    }
}
