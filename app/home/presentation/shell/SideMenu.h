#pragma once

#include <QWidget>

class Cover;
class QAction;
class QLabel;

// The side menu: a white panel sliding over the left of the window below the
// caption strip, with a shade over the rest; a press on the shade or Escape
// closes it. Its entries are named actions so that tests trigger them by name.
class SideMenu : public QWidget
{
    Q_OBJECT
public:
    // `covered` is the part of the window the menu lies over.
    explicit SideMenu(QWidget *covered);

    QAction *homeAction() const { return m_home; }
    QAction *kepwareAction() const { return m_kepware; }
    QAction *fleetAction() const { return m_fleet; }
    QAction *uninstallAction() const { return m_uninstall; }
    QAction *seeLogsAction() const { return m_seeLogs; }
    QAction *supportBundleAction() const { return m_supportBundle; }
    QAction *checkUpdateAction() const { return m_checkUpdate; }
    QAction *logoutAction() const { return m_logout; }

    void openMenu();
    void closeMenu();
    bool isOpen() const;

    // "Tamso Technologies v{version}", or "Tamso Technologies" while unknown.
    void setVersion(const QString &version);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QAction *addEntry(const QString &text, const char *objectName);

    Cover *m_cover;
    QAction *m_home;
    QAction *m_kepware;
    QAction *m_fleet;
    QAction *m_uninstall;
    QAction *m_seeLogs;
    QAction *m_supportBundle;
    QAction *m_checkUpdate;
    QAction *m_logout;
    QLabel *m_footer;
};
