/*
 * Builds and runs the main window's content. The constructor fills the shared screen context,
 * creates the state holders before the layout that binds to them, registers the routes, and wires
 * the side menu and the notification-area icon. start() must follow construction: it creates the
 * notice bar, watches the window's close events and shows the loading route before the holders
 * begin. Holder state changes arrive in onTamsoStateChanged and onBusCliStateChanged, which switch
 * between the spinner page and the router, set the busy overlay, navigate, or show notices and
 * dialogs. Coroutine methods hold a QPointer to the shell and check it after an await before
 * touching the shell.
 */
#include "home/presentation/shell/RootShell.h"

#include "common/AppLog.h"
#include "common/AppSettings.h"
#include "common/Console.h"
#include "common/SingleInstanceManager.h"
#include "home/logic/bus_cli/BusCliCubit.h"
#include "home/logic/connectivity/ConnectivityCubit.h"
#include "home/logic/dns_connection/DnsConnectionCubit.h"
#include "home/logic/shell/ExitQuestion.h"
#include "home/logic/support/SupportBundleFlow.h"
#include "home/logic/tamso/TamsoCubit.h"
#include "home/logic/tamso_core/TamsoCoreCubit.h"
#include "home/presentation/ObjectNames.h"
#include "home/presentation/dialogs/AppDialog.h"
#include "home/presentation/dialogs/MessageDialog.h"
#include "home/presentation/shell/AfterFirstPaint.h"
#include "home/presentation/shell/AppBar.h"
#include "home/presentation/shell/BusyOverlay.h"
#include "home/presentation/shell/CaptionStrip.h"
#include "home/presentation/shell/RouteTable.h"
#include "home/presentation/shell/Router.h"
#include "home/presentation/shell/ShellExitQuestions.h"
#include "home/presentation/shell/ShellSupportQuestions.h"
#include "home/presentation/shell/SideMenu.h"
#include "home/presentation/shell/TrayController.h"
#include "home/presentation/shell/UninstallDialog.h"
#include "home/presentation/theme/Theme.h"
#include "home/presentation/widgets/ConnectivityIndicator.h"
#include "home/presentation/widgets/LogWidget.h"
#include "home/presentation/widgets/NoticeBar.h"
#include "home/presentation/widgets/Spinner.h"

#include <QAction>
#include <QEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A window that shows no frame by then (minimised, not mapped) does not hold
// the program's start-up back any longer.
constexpr std::chrono::milliseconds kFirstPaintLimit{2000};

} // namespace

RootShell::RootShell(Services services, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(QLatin1String(ObjectNames::rootShell));
    setAttribute(Qt::WA_StyledBackground);
    // The context is filled before the holders and the layout, since registerRoutes keeps a
    // pointer to it and every screen copies it when built; serviceChanges points at this shell's
    // own guard.
    m_context.flows = m_services.flows;
    m_context.appDialog = m_services.appDialog;
    m_context.fileChooser = m_services.fileChooser;
    m_context.serviceChanges = &m_serviceChanges;
    // buildHolders must come first: buildLayout hands the connectivity holder to the app bar's
    // indicator.
    buildHolders();
    buildLayout();
    // The unique_ptr keeps the questions object alive for the shell's lifetime, and the support
    // flow is given a raw pointer to it.
    m_supportQuestions = std::make_unique<ShellSupportQuestions>(this, m_services.fileChooser);
    m_supportBundle = m_services.flows.newSupportBundleFlow(m_supportQuestions.get(), this);
    m_exitQuestions = std::make_unique<ShellExitQuestions>(this);
    connectMenu();
    // Without a tray, nothing here sets notifyOnDesktop, and showWindow and exitProgram get no
    // calls from an icon.
    if (m_services.withTrayIcon) {
        m_tray = new TrayController(this);
        connect(m_tray, &TrayController::showRequested, this, &RootShell::showWindow);
        connect(m_tray, &TrayController::exitRequested, this, [this] { exitProgram(); });
        // A clicked notice shows the window and opens the dashboard route.
        connect(m_tray, &TrayController::noticeClicked, this, [this] {
            showWindow();
            m_context.navigate(QStringLiteral("/home"));
        });
        // The notifier captures a QPointer to the tray rather than the shell, so a notice sent
        // after the tray is gone is dropped.
        const QPointer<TrayController> tray(m_tray);
        m_context.notifyOnDesktop = [tray](const QString &title, const QString &message) {
            if (tray)
                tray->showNotice(title, message);
        };
    }
}

RootShell::~RootShell()
{
    // Screens and widgets were handed the holders: they go first, so that
    // none of them outlives what it was given (the holders are older children).
    qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    // The holders end with the shell; the lock goes with the program.
    m_context.tamsoCubit->close();
    m_context.connectivityCubit->close();
    m_context.dnsConnectionCubit->close();
    if (SingleInstanceManager *instanceManager = m_services.flows.instanceManager())
        instanceManager->cleanup();
}

void RootShell::buildHolders()
{
    // The holder's options carry the two pauses from Services, which tests shorten, and the
    // error-dialog callback below.
    TamsoCubit::Options options;
    options.uninstallPause = m_services.uninstallPause;
    options.handOverPause = m_services.handOverPause;
    // The uninstall's "could not delete" dialog, over whatever screen shows.
    const QPointer<RootShell> self(this);
    const AppDialog *appDialog = m_services.appDialog;
    // The callback captures a QPointer and the dialog pointer, not the shell itself: if the shell
    // is gone or no dialog service was given, it returns without showing anything.
    options.showErrorDialog = [self, appDialog](QString message, QString title, QString path) -> QCoro::Task<> {
        if (!self || !appDialog)
            co_return;
        co_await appDialog->showErrorDialog(self, message, title, path);
    };
    const ScreenFlows &flows = m_services.flows;
    // Each holder gets the shell as its parent argument; the connectivity holder is built directly
    // from the program-wide service, the others through the flows.
    m_context.tamsoCubit = flows.newTamsoCubit(options, this);
    m_context.busCliCubit = flows.newBusCliCubit(this);
    m_context.connectivityCubit = new ConnectivityCubit(m_services.connectivity, this);
    m_context.tamsoCoreCubit = flows.newTamsoCoreCubit(this);
    m_context.dnsConnectionCubit = flows.newDnsConnectionCubit(this);
    // Only the application and installer holders drive the shell itself; the other three are
    // handed on through the context.
    connect(m_context.tamsoCubit, &StateHolderBase::stateChanged, this, &RootShell::onTamsoStateChanged);
    connect(m_context.busCliCubit, &StateHolderBase::stateChanged, this, &RootShell::onBusCliStateChanged);
}

void RootShell::buildLayout()
{
    // Zero margins and spacing let the caption strip and the body fill the window; start() later
    // sets the bottom margin to the notice bar's height.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_captionStrip = new CaptionStrip(this);
    // hide() sends no close event, so the red button bypasses the close question asked in
    // onWindowClose.
    connect(m_captionStrip, &CaptionStrip::hideRequested, this, [this] { window()->hide(); });
    layout->addWidget(m_captionStrip);

    // Everything below the caption strip: what the side menu slides over.
    auto *body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    // Stretch 1 gives the body all the height left under the caption strip.
    layout->addWidget(body, 1);

    m_appBar = new AppBar(new ConnectivityIndicator(m_context.connectivityCubit), body);
    bodyLayout->addWidget(m_appBar);

    m_content = new QStackedWidget(body);
    m_content->setObjectName(QLatin1String(ObjectNames::contentArea));
    // Page order matters: the spinner page is index 0 and the router index 1, which
    // showContentSpinner relies on.
    auto *spinnerPage = new QWidget(m_content);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    auto *spinner = new Spinner(40, Theme::appBar, 4.0, spinnerPage);
    spinner->setObjectName(QLatin1String(ObjectNames::contentSpinner));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_content->addWidget(spinnerPage);
    auto *router = new Router(m_content);
    m_content->addWidget(router);
    bodyLayout->addWidget(m_content, 1);

    // Parented to the content stack, the overlay is confined to the content area and leaves the
    // app bar usable.
    m_busyOverlay = new BusyOverlay(m_content);
    m_sideMenu = new SideMenu(body);
    // The router goes into the context before registerRoutes, and so before any screen copies the
    // context.
    m_context.router = router;

    connect(m_appBar, &AppBar::menuRequested, m_sideMenu, &SideMenu::openMenu);
    registerRoutes(*router, &m_context);
}

void RootShell::connectMenu()
{
    // Each entry closes the menu before acting, except logs, where the menu stays open, and
    // logout, which asks the holder first and then closes the menu.
    connect(m_sideMenu->homeAction(), &QAction::triggered, this, [this] {
        m_sideMenu->closeMenu();
        m_context.navigate(QStringLiteral("/home"));
    });
    connect(m_sideMenu->kepwareAction(), &QAction::triggered, this, [this] {
        m_sideMenu->closeMenu();
        m_context.navigate(QStringLiteral("/kepware"));
    });
    connect(m_sideMenu->fleetAction(), &QAction::triggered, this, [this] {
        m_sideMenu->closeMenu();
        m_context.navigate(QStringLiteral("/fleet"));
    });
    connect(m_sideMenu->uninstallAction(), &QAction::triggered, this, [this] {
        m_sideMenu->closeMenu();
        openUninstallDialog();
    });
    // The menu stays open beneath the log panel.
    connect(m_sideMenu->seeLogsAction(), &QAction::triggered, this, [this] {
        // Without an operation log in the flows, the entry does nothing.
        if (AppLog *operationLog = m_context.flows.operationLog())
            LogWidget::show(this, *operationLog, m_context.fileChooser);
    });
    connect(m_sideMenu->supportBundleAction(), &QAction::triggered, this, [this] {
        m_sideMenu->closeMenu();
        makeSupportBundle();
    });
    connect(m_sideMenu->checkUpdateAction(), &QAction::triggered, this, [this] {
        m_sideMenu->closeMenu();
        m_context.tamsoCubit->checkUpdate();
    });
    connect(m_sideMenu->logoutAction(), &QAction::triggered, this, [this] {
        m_context.tamsoCubit->logout();
        m_sideMenu->closeMenu();
    });
}

void RootShell::showContentSpinner(bool shown)
{
    // Index 0 is the spinner page and 1 the router, by the order of addWidget in buildLayout.
    m_content->setCurrentIndex(shown ? 0 : 1);
}

void RootShell::onTamsoStateChanged()
{
    const TamsoState &state = m_context.tamsoCubit->state();
    // Example: the holder's initial state shows the spinner page; any later state brings the
    // router back.
    showContentSpinner(std::holds_alternative<TamsoInitial>(state));
    // The overlay follows the ShowLoading state only and clears on any other state.
    m_busyOverlay->setBusy(std::holds_alternative<ShowLoading>(state));
    // Only the states listed below trigger an action; any other alternative passes every branch
    // and does nothing.
    std::visit(
        [this](const auto &current) {
            using State = std::decay_t<decltype(current)>;
            if constexpr (std::is_same_v<State, UninstallCliServiceDone> || std::is_same_v<State, LogoutSuccess>) {
                m_context.navigate(QStringLiteral("/setting"));
            } else if constexpr (std::is_same_v<State, LoginFailed>) {
                m_context.navigate(QStringLiteral("/login"));
            } else if constexpr (std::is_same_v<State, LoginSuccess>) {
                // The returned task is not awaited: it runs until its first suspension and
                // finishes on its own, guarded by its QPointer.
                runBootRouting();
            } else if constexpr (std::is_same_v<State, TamsoCoreServiceUpdated>) {
                showInformationDialog(this, QLatin1String(ObjectNames::coreUpdatedDialog), QStringLiteral("Tamso Core"),
                                      QStringLiteral("Core service has been updated to the latest version."));
            } else if constexpr (std::is_same_v<State, CheckUpdateComplete>) {
                m_context.showSuccess(current.message);
            } else if constexpr (std::is_same_v<State, CheckUpdateAllLatest>) {
                showInformationDialog(this, QLatin1String(ObjectNames::allLatestDialog), QStringLiteral("Up to date"),
                                      QStringLiteral("The app already has the latest versions of all components."));
            } else if constexpr (std::is_same_v<State, TamsoError>) {
                // Errors pass the error duration to the notice bar, unlike the success notice.
                m_context.showFailure(current.message, NoticeBar::kErrorDuration);
            }
        },
        state);
}

void RootShell::onBusCliStateChanged()
{
    const BusCliState &state = m_context.busCliCubit->state();
    // A finished enable gives a success notice; every other state that is not an error is ignored.
    if (std::holds_alternative<EnableCliDone>(state)) {
        m_context.showSuccess(QStringLiteral("TamsoDozi đang hoạt động"));
        return;
    }
    const auto *error = std::get_if<BusCliError>(&state);
    if (!error)
        return;
    // Only messages containing the checked word escalate to a dialog; every other error becomes a
    // failure notice. Example: an error naming a timeout takes the notice path.
    if (!error->message.contains(QLatin1String("PostgreSQL"))) {
        m_context.showFailure(error->message, NoticeBar::kErrorDuration);
        return;
    }
    // The dialog shows the holder's message followed by a fixed contact line.
    showInformationDialog(
        this, QLatin1String(ObjectNames::criticalErrorDialog), QStringLiteral("Lỗi nghiêm trọng"),
        error->message + QStringLiteral("\n\nVui lòng liên hệ nhà phát triển TamsoDozi để được hỗ trợ."), false);
}

QCoro::Task<> RootShell::runBootRouting()
{
    // The shell may be destroyed while the flow decides, so the dialog pointer is copied out
    // beforehand and self is checked after each await.
    const QPointer<RootShell> self(this);
    const AppDialog *appDialog = m_services.appDialog;
    QCoro::Task<BootDecision> deciding = m_context.flows.firstScreen();
    const BootDecision decision = co_await std::move(deciding);
    if (!self)
        co_return;
    // An invalid configuration is reported first and awaited, then the decided route is still
    // opened; without a dialog service the message is skipped.
    if (decision.invalidConfigurationMessage && appDialog) {
        const QString title = QStringLiteral("Invalid configuration");
        QCoro::Task<> dialog = appDialog->showErrorDialog(self, *decision.invalidConfigurationMessage, title);
        co_await std::move(dialog);
        if (!self)
            co_return;
    }
    m_context.navigate(decision.route);
}

QCoro::Task<> RootShell::makeSupportBundle()
{
    const QPointer<RootShell> self(this);
    QCoro::Task<std::optional<SupportBundleOutcome>> making = m_supportBundle->run();
    const std::optional<SupportBundleOutcome> outcome = co_await std::move(making);
    // A missing outcome ends silently; otherwise saved picks a success notice and anything else a
    // failure notice with the same text.
    if (!self || !outcome)
        co_return;
    if (outcome->saved)
        m_context.showSuccess(outcome->text);
    else
        m_context.showFailure(outcome->text, NoticeBar::kErrorDuration);
}

QCoro::Task<> RootShell::openUninstallDialog()
{
    const QPointer<RootShell> self(this);
    // When the flows give no settings, a default-constructed AppSettings supplies the expected
    // password; fallback outlives the reference's use.
    const AppSettings fallback;
    const AppSettings &settings = m_context.flows.settings() ? *m_context.flows.settings() : fallback;
    const QString expectedPassword = settings.uninstallConfirmPassword();
    TamsoCubit *tamso = m_context.tamsoCubit;
    BusCliCubit *installer = m_context.busCliCubit;
    // Both holders live as long as the shell.
    std::function<void()> onConfirmed = [self, tamso, installer] {
        if (self)
            tamso->uninstallTamsoCli(installer);
    };
    // Arguments are built first: g++ 12 destroys temporaries of a co_await
    // expression twice.
    QCoro::Task<> dialog = showUninstallDialog(this, expectedPassword, m_context.noticeBar, std::move(onConfirmed));
    co_await std::move(dialog);
}

void RootShell::start()
{
    // Notices float over the whole window, dialogs included; the shell makes
    // room for them, so that a notice never hides a control.
    m_context.noticeBar = new NoticeBar(window());
    connect(m_context.noticeBar, &NoticeBar::spaceChanged, this,
            [this](int height) { layout()->setContentsMargins(0, 0, 0, height); });
    // From here on, every close of the window goes through eventFilter.
    window()->installEventFilter(this);
    m_context.router->navigate(QStringLiteral("/loading"));
    // The spinner stands for the content until the application holder first reports.
    showContentSpinner(m_services.startApplication);
    // The deferred start waits for the first frame, but no longer than kFirstPaintLimit.
    if (m_services.startHoldersAfterFirstPaint)
        runAfterFirstPaint(window(), this, [this] { startHolders(); }, kFirstPaintLimit);
    else
        startHolders();
}

void RootShell::startHolders()
{
    // The internet check always starts; only the application start-up depends on the flag.
    m_context.connectivityCubit->start();
    // The holders are handed out now: the application's start-up begins.
    if (m_services.startApplication)
        m_context.tamsoCubit->init();
}

void RootShell::setVersion(const QString &version)
{
    m_sideMenu->setVersion(version);
}

void RootShell::showWindow()
{
    // Acts on the top-level window, not the shell, so a window hidden to the notification area
    // comes back.
    QWidget *top = window();
    top->show();
    top->raise();
    top->activateWindow();
}

QCoro::Task<> RootShell::onWindowClose()
{
    // One question at a time, however often the window is asked to close.
    if (m_closeQuestionOpen)
        co_return;
    // The flag is set before the first await, so a second close request while the dialog is open
    // returns at once.
    m_closeQuestionOpen = true;
    const QPointer<RootShell> self(this);
    MessageDialogOptions options;
    options.objectName = QLatin1String(ObjectNames::closeRequestDialog);
    options.title = QStringLiteral("Are you sure you want to close this window?");
    // Yes yields 1 and No yields 0; only 1 hides the window.
    options.buttons = {DialogButton{QStringLiteral("No"), 0, QString(), false},
                       DialogButton{QStringLiteral("Yes"), 1, QStringLiteral("primary"), true}};
    const int answer = co_await showMessageDialog(this, options);
    // If the shell died during the dialog nothing is touched; otherwise the flag is cleared before
    // acting, so a later close asks again.
    if (!self)
        co_return;
    m_closeQuestionOpen = false;
    if (answer == 1)
        window()->hide();
}

QCoro::Task<> RootShell::exitProgram()
{
    // One question at a time, however often "Exit" is picked.
    if (m_exitQuestionOpen)
        co_return;
    // Set before the first await, so a second Exit during the question or the cleanup is ignored;
    // it is cleared only on No, so after Yes it stays set.
    m_exitQuestionOpen = true;
    const QPointer<RootShell> self(this);
    RunningWork *runningWork = m_services.flows.runningWork(); // program-wide
    ExitQuestions *questions = m_exitQuestions.get();
    const std::chrono::milliseconds stopLimit = m_services.exitStopLimit;
    // The question gets the program-wide running work, the shell's question object and the stop
    // limit from Services; its result decides whether to exit.
    QCoro::Task<bool> asking = confirmProgramExit(runningWork, questions, stopLimit);
    const bool exiting = co_await std::move(asking);
    if (!self)
        co_return;
    if (!exiting) {
        m_exitQuestionOpen = false;
        co_return;
    }
    SingleInstanceManager *instanceManager = m_services.flows.instanceManager(); // program-wide
    // The instance manager's cleanup is awaited before exiting, and self is checked again
    // afterwards.
    if (instanceManager)
        co_await instanceManager->cleanup();
    if (!self)
        co_return;
    // A custom exitProgram in Services replaces the default deleteLater of the window.
    if (m_services.exitProgram)
        m_services.exitProgram(window());
    else
        window()->deleteLater();
}

bool RootShell::eventFilter(QObject *watched, QEvent *event)
{
    // Closing the window never ends the program: it is asked about instead.
    if (watched == window() && event->type() == QEvent::Close) {
        // Ignoring the event keeps the window open; returning true stops the event from reaching
        // the window.
        event->ignore();
        // The task is not awaited: the filter must answer now, while the question goes on.
        onWindowClose();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
