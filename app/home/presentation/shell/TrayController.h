#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

// The program's icon in the notification area and its menu "Open App" /
// "Exit". A left click or "Open App" asks for the window; "Exit" asks to end
// the program. When no notification area exists yet (the desktop is still
// starting), the icon is tried again a few times.
class TrayController : public QObject
{
    Q_OBJECT
public:
    explicit TrayController(QObject *parent = nullptr);

    bool isShown() const { return m_icon.isVisible(); }
    const QSystemTrayIcon &icon() const { return m_icon; }
    QMenu *menu() { return &m_menu; }
    QAction *openAction() const { return m_open; }
    QAction *exitAction() const { return m_exit; }

    // A desktop notification from the icon; a click on it emits
    // `noticeClicked`. Nothing when the icon is not shown.
    void showNotice(const QString &title, const QString &message);

public slots:
    // What the icon does on a click; tests call it where no tray exists.
    void onActivated(QSystemTrayIcon::ActivationReason reason);

signals:
    void showRequested();
    void exitRequested();
    void noticeClicked();

private:
    void tryToShow();

    QSystemTrayIcon m_icon;
    QMenu m_menu;
    QAction *m_open;
    QAction *m_exit;
    QTimer m_retry;
    int m_attemptsLeft = 5;
};
