#pragma once

#include "home/presentation/shell/ScreenContext.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>

class AppBar;
class BusyOverlay;
class CaptionStrip;
class ConnectivityService;
class QStackedWidget;
class ShellExitQuestions;
class ShellSupportQuestions;
class SideMenu;
class SupportBundleFlow;
class TrayController;

// The program's whole window content: the caption strip, the app bar with the
// internet indicator, the side menu, the content area that shows the current
// route, the busy overlay and the notices; and the notification-area icon.
// It owns the state holders and the guard that keeps flows changing the
// services apart, and hands them to every screen. Closing the window only
// hides it (after a question); "Exit" in the icon's menu ends the program.
class RootShell : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        // What the window may do below it, built by the composition root.
        ScreenFlows flows;
        ConnectivityService *connectivity = nullptr; // program-wide
        const AppDialog *appDialog = nullptr;        // program-wide
        FileChooser *fileChooser = nullptr;          // program-wide
        // Runs once the lock file is removed after "Exit"; the default
        // destroys the window, which ends the program.
        std::function<void(QWidget *window)> exitProgram;
        // The notification-area icon; off in tests that have no tray.
        bool withTrayIcon = true;
        // start() also starts the application holder (records, sign-in, the
        // first screen); tests of single screens turn it off.
        bool startApplication = true;
        // The holders begin once the window shows its first frame (the
        // loading screen): their start-up (records, the network link, the
        // first screen) then never delays the first sight of the window.
        bool startHoldersAfterFirstPaint = false;
        // Pauses of the application state holder (tests shorten them).
        std::chrono::milliseconds uninstallPause{1000};
        std::chrono::milliseconds handOverPause{300};
        // How long "Exit" waits for running work that can stop cleanly.
        std::chrono::milliseconds exitStopLimit{10000};
    };

    explicit RootShell(Services services, QWidget *parent = nullptr);
    ~RootShell() override;

    // Shows the loading screen and starts the holders' first work: the
    // internet check, then the application holder's start-up.
    void start();

    const ScreenContext &context() const { return m_context; }
    Router *router() const { return m_context.router; }
    SideMenu *sideMenu() const { return m_sideMenu; }
    BusyOverlay *busyOverlay() const { return m_busyOverlay; }
    NoticeBar *noticeBar() const { return m_context.noticeBar; }
    TrayController *tray() const { return m_tray; }

    // The side menu footer's version ("" until read).
    void setVersion(const QString &version);

    // The close request of the window: asks, and hides the window on "Yes".
    QCoro::Task<> onWindowClose();
    // The notification-area menu's "Exit": while long work runs it asks
    // first, naming what runs; "No" keeps the program running.
    QCoro::Task<> exitProgram();
    void showWindow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildHolders();
    void buildLayout();
    void connectMenu();
    void startHolders();
    // Reactions to the application and installer state holders.
    void onTamsoStateChanged();
    void onBusCliStateChanged();
    // Goes to the first screen after a sign-in.
    QCoro::Task<> runBootRouting();
    QCoro::Task<> openUninstallDialog();
    // The side menu's support bundle, from the list of contents to the notice.
    QCoro::Task<> makeSupportBundle();
    void showContentSpinner(bool shown);

    Services m_services;
    ServiceChangeGuard m_serviceChanges;
    ScreenContext m_context;
    CaptionStrip *m_captionStrip = nullptr;
    AppBar *m_appBar = nullptr;
    QStackedWidget *m_content = nullptr;
    SideMenu *m_sideMenu = nullptr;
    BusyOverlay *m_busyOverlay = nullptr;
    TrayController *m_tray = nullptr;
    std::unique_ptr<ShellSupportQuestions> m_supportQuestions;
    std::unique_ptr<ShellExitQuestions> m_exitQuestions;
    SupportBundleFlow *m_supportBundle = nullptr;
    bool m_closeQuestionOpen = false;
    bool m_exitQuestionOpen = false;
};
