#include "home/presentation/shell/RootShell.h"

#include "common/AppLog.h"
#include "common/Console.h"
#include "common/SingleInstanceManager.h"
#include "home/logic/connectivity/ConnectivityCubit.h"
#include "home/logic/dns_connection/DnsConnectionCubit.h"
#include "home/logic/tamso_core/TamsoCoreCubit.h"
#include "home/presentation/ObjectNames.h"
#include "home/presentation/dialogs/MessageDialog.h"
#include "home/presentation/shell/AppBar.h"
#include "home/presentation/shell/BusyOverlay.h"
#include "home/presentation/shell/CaptionStrip.h"
#include "home/presentation/shell/RouteTable.h"
#include "home/presentation/shell/Router.h"
#include "home/presentation/shell/SideMenu.h"
#include "home/presentation/shell/TrayController.h"
#include "home/presentation/theme/Theme.h"
#include "home/presentation/widgets/ConnectivityIndicator.h"
#include "home/presentation/widgets/LogWidget.h"
#include "home/presentation/widgets/NoticeBar.h"
#include "home/presentation/widgets/Spinner.h"

#include <QAction>
#include <QEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

RootShell::RootShell(Services services, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(QLatin1String(ObjectNames::rootShell));
    setAttribute(Qt::WA_StyledBackground);
    m_context.bindings = m_services.bindings;
    m_context.appDialog = m_services.appDialog;
    m_context.fileChooser = m_services.fileChooser;
    buildHolders();
    buildLayout();
    connectMenu();
    if (m_services.withTrayIcon) {
        m_tray = new TrayController(this);
        connect(m_tray, &TrayController::showRequested, this, &RootShell::showWindow);
        connect(m_tray, &TrayController::exitRequested, this, [this] { exitProgram(); });
    }
}

RootShell::~RootShell()
{
    // Screens and widgets were handed the holders: they go first, so that
    // none of them outlives what it was given (the holders are older children).
    qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    // The holders end with the shell; the lock goes with the program.
    if (m_context.connectivityCubit)
        m_context.connectivityCubit->close();
    if (m_context.dnsConnectionCubit)
        m_context.dnsConnectionCubit->close();
}

void RootShell::buildHolders()
{
    m_context.connectivityCubit = new ConnectivityCubit(m_services.connectivity, this);
    m_context.dnsConnectionCubit = new DnsConnectionCubit(DnsConnectionRepo(m_services.bindings), this);
    m_context.tamsoCoreCubit = new TamsoCoreCubit(m_services.bindings, this);
}

void RootShell::buildLayout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_captionStrip = new CaptionStrip(this);
    connect(m_captionStrip, &CaptionStrip::hideRequested, this, [this] { window()->hide(); });
    layout->addWidget(m_captionStrip);

    // Everything below the caption strip: what the side menu slides over.
    auto *body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    layout->addWidget(body, 1);

    m_appBar = new AppBar(new ConnectivityIndicator(m_context.connectivityCubit), body);
    bodyLayout->addWidget(m_appBar);

    m_content = new QStackedWidget(body);
    m_content->setObjectName(QLatin1String(ObjectNames::contentArea));
    auto *spinnerPage = new QWidget(m_content);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    auto *spinner = new Spinner(40, Theme::appBar, 4.0, spinnerPage);
    spinner->setObjectName(QLatin1String(ObjectNames::contentSpinner));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_content->addWidget(spinnerPage);
    auto *router = new Router(m_content);
    m_content->addWidget(router);
    m_content->setCurrentWidget(router);
    bodyLayout->addWidget(m_content, 1);

    m_busyOverlay = new BusyOverlay(m_content);
    m_sideMenu = new SideMenu(body);
    m_context.router = router;

    connect(m_appBar, &AppBar::menuRequested, m_sideMenu, &SideMenu::openMenu);
    registerRoutes(*router, &m_context);
}

void RootShell::connectMenu()
{
    connect(m_sideMenu->homeAction(), &QAction::triggered, this, [this] {
        m_sideMenu->closeMenu();
        m_context.navigate(QStringLiteral("/home"));
    });
    connect(m_sideMenu->kepwareAction(), &QAction::triggered, this, [this] {
        m_sideMenu->closeMenu();
        m_context.navigate(QStringLiteral("/kepware"));
    });
    // The menu stays open beneath the log panel.
    connect(m_sideMenu->seeLogsAction(), &QAction::triggered, this, [this] {
        if (m_context.bindings.appLog)
            LogWidget::show(this, *m_context.bindings.appLog);
    });
}

void RootShell::start()
{
    // Notices float over the whole window, dialogs included.
    m_context.noticeBar = new NoticeBar(window());
    window()->installEventFilter(this);
    m_context.router->navigate(QStringLiteral("/loading"));
    m_context.connectivityCubit->start();
}

void RootShell::setVersion(const QString &version)
{
    m_sideMenu->setVersion(version);
}

void RootShell::showWindow()
{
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
    m_closeQuestionOpen = true;
    const QPointer<RootShell> self(this);
    MessageDialogOptions options;
    options.objectName = QLatin1String(ObjectNames::closeRequestDialog);
    options.title = QStringLiteral("Are you sure you want to close this window?");
    options.buttons = {DialogButton{QStringLiteral("No"), 0, QString(), false},
                       DialogButton{QStringLiteral("Yes"), 1, QStringLiteral("primary"), true}};
    const int answer = co_await showMessageDialog(this, options);
    if (!self)
        co_return;
    m_closeQuestionOpen = false;
    if (answer == 1)
        window()->hide();
}

QCoro::Task<> RootShell::exitProgram()
{
    const QPointer<RootShell> self(this);
    co_await SingleInstanceManager::instance().cleanup();
    if (!self)
        co_return;
    if (m_services.exitProgram)
        m_services.exitProgram(window());
    else
        window()->deleteLater();
}

bool RootShell::eventFilter(QObject *watched, QEvent *event)
{
    // Closing the window never ends the program: it is asked about instead.
    if (watched == window() && event->type() == QEvent::Close) {
        event->ignore();
        onWindowClose();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
