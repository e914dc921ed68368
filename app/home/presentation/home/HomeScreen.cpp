/*
 * Builds the home dashboard: shortcut buttons, a status card with a spinner and one
 * ServiceStatusRow per polled service, and the start and stop buttons. A DashboardStatusPoll from
 * the context's flows supplies the loading state and statuses, and DashboardServiceRuns starts and
 * stops the services and reports busy. render redraws the card and buttons on every poll or busy
 * change. The bus CLI cubit's state drives the database-initializing notice and the start error
 * dialog. The coroutine handlers check isStillShown after each await, since the screen can go away
 * while a dialog is open.
 */
#include "home/presentation/home/HomeScreen.h"

#include "home/logic/bus_cli/BusCliCubit.h"
#include "home/logic/bus_cli/DashboardServiceRuns.h"
#include "home/logic/bus_cli/DashboardStatusPoll.h"
#include "home/logic/bus_cli/ServiceStopNotice.h"
#include "home/logic/tamso_core/TamsoCoreCubit.h"
#include "home/presentation/dialogs/MessageDialog.h"
#include "home/presentation/dialogs/StopQuestion.h"
#include "home/presentation/home/HomeObjectNames.h"
#include "home/presentation/home/ServiceStatusRow.h"
#include "home/presentation/theme/Theme.h"
#include "home/presentation/widgets/InitialFocus.h"
#include "home/presentation/widgets/Spinner.h"
#include "home/presentation/widgets/StillShown.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// The rows' labels, in the order the poll queries the services.
const QStringList &serviceLabels()
{
    // Built once, on first use; index i matches DashboardStatusPoll::services.at(i) as used in the
    // constructor.
    static const QStringList labels = [] {
        QStringList names;
        for (const QString &service : DashboardStatusPoll::services)
            names << dashboardServiceLabel(service);
        return names;
    }();
    return labels;
}

// Compared case-insensitively with installing messages in onBusCliStateChanged.
const QString kInitializingStatus = InstallingBusCli::initializingMessage;

} // namespace

HomeScreen::HomeScreen(ScreenContext context, std::chrono::milliseconds statusPollPeriod, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
{
    setObjectName(QLatin1String(HomeObjectNames::screen));
    setAttribute(Qt::WA_StyledBackground);
    // The lambdas capture this guarded pointer, so isStillShown sees null once the screen is
    // destroyed.
    const QPointer<HomeScreen> screen(this);
    m_poll = m_context.flows.newDashboardStatusPoll(
        statusPollPeriod, [screen] { return isStillShown(screen); }, this);
    m_poll->timer()->setObjectName(QLatin1String(HomeObjectNames::statusTimer));
    // Stop notices are watched for only when a desktop notifier is given; the lambda holds its own
    // copy of the notifier, not the screen.
    if (m_context.notifyOnDesktop) {
        m_poll->watchForStopsByThemselves(m_context.serviceChanges);
        connect(m_poll, &DashboardStatusPoll::serviceStoppedByItself, this,
                [notify = m_context.notifyOnDesktop](const QString &service, const QString &status) {
                    const ServiceStopNotice notice = serviceStopNotice(service, status);
                    notify(notice.title, notice.message);
                });
    }
    // The runs get both cubits, the poll, a factory calling beginServiceChange on a copy of the
    // context, and the same shown check.
    m_runs = new DashboardServiceRuns(
        m_context.busCliCubit, m_context.tamsoCoreCubit, m_poll,
        [context = m_context] { return context.beginServiceChange(); }, [screen] { return isStillShown(screen); },
        this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 24, 40, 32);
    layout->setSpacing(12);

    auto *shortcuts = new QHBoxLayout;
    shortcuts->addStretch();
    auto *configureDns = new QPushButton(QStringLiteral("Configure DNS"), this);
    configureDns->setObjectName(QLatin1String(HomeObjectNames::configureDnsButton));
    configureDns->setAutoDefault(true);
    auto *configurePorts = new QPushButton(QStringLiteral("Configure service ports"), this);
    configurePorts->setObjectName(QLatin1String(HomeObjectNames::configurePortsButton));
    configurePorts->setAutoDefault(true);
    shortcuts->addWidget(configureDns);
    shortcuts->addWidget(configurePorts);
    layout->addLayout(shortcuts);

    layout->addStretch();
    auto *card = new QWidget(this);
    card->setObjectName(QLatin1String(HomeObjectNames::statusCard));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setFixedWidth(420);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(28, 20, 28, 20);
    m_loadingSpinner = new Spinner(36, Theme::appBar, 3.0, card);
    m_loadingSpinner->setObjectName(QLatin1String(HomeObjectNames::loadingSpinner));
    m_loadingSpinner->setAccessibleName(QStringLiteral("Loading service status"));
    cardLayout->addWidget(m_loadingSpinner, 0, Qt::AlignCenter);
    m_rowsPanel = new QWidget(card);
    auto *rowsLayout = new QVBoxLayout(m_rowsPanel);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(4);
    // Rows are keyed by service name so render can look each status up; the label comes from the
    // same index.
    for (qsizetype i = 0; i < DashboardStatusPoll::services.size(); ++i) {
        const QString &service = DashboardStatusPoll::services.at(i);
        auto *row = new ServiceStatusRow(service, serviceLabels().at(i), m_rowsPanel);
        rowsLayout->addWidget(row);
        m_rows.insert(service, row);
    }
    cardLayout->addWidget(m_rowsPanel);
    layout->addWidget(card, 0, Qt::AlignHCenter);
    layout->addStretch();

    m_startButton = new QPushButton(this);
    m_startButton->setObjectName(QLatin1String(HomeObjectNames::startButton));
    m_startButton->setProperty("tone", QStringLiteral("primary"));
    m_startButton->setAutoDefault(true);
    layout->addWidget(m_startButton);
    m_stopButton = new QPushButton(this);
    m_stopButton->setObjectName(QLatin1String(HomeObjectNames::stopButton));
    m_stopButton->setAutoDefault(true);
    layout->addWidget(m_stopButton);

    // Explicit tab order: DNS, ports, start, stop.
    setTabOrder(configureDns, configurePorts);
    setTabOrder(configurePorts, m_startButton);
    setTabOrder(m_startButton, m_stopButton);
    // Not the start button: a stray key must not start the plant.
    setInitialFocus(this, configureDns);

    connect(configureDns, &QPushButton::clicked, this, [this] { m_context.navigate(QStringLiteral("/dns_port")); });
    // The ports route needs the services stopped first, so this goes through openServicePorts
    // instead of navigating directly.
    connect(configurePorts, &QPushButton::clicked, this, [this] { openServicePorts(); });
    connect(m_startButton, &QPushButton::clicked, this, [this] { m_runs->start(); });
    connect(m_stopButton, &QPushButton::clicked, this, [this] { confirmAndStopServices(); });

    // The first render comes before the poll starts, so the buttons begin in their loading state.
    render();
    if (m_context.busCliCubit)
        connect(m_context.busCliCubit, &StateHolderBase::stateChanged, this, &HomeScreen::onBusCliStateChanged);

    connect(m_poll, &StateHolderBase::stateChanged, this, [this] { render(); });
    connect(m_runs, &DashboardServiceRuns::busyChanged, this, [this] { render(); });
    // The poll starts last, after every connection is made, so none of its state changes is
    // missed.
    m_poll->start();
}

QCoro::Task<> HomeScreen::confirmAndStopServices()
{
    const QPointer<HomeScreen> self(this);
    const QString dialogName = QLatin1String(HomeObjectNames::stopConfirmDialog);
    const QString title = QStringLiteral("Confirm stop");
    const QString question = QStringLiteral("This will stop Database, Data service, and Core service. Continue?");
    const bool stop = co_await askToStop(this, dialogName, title, question);
    // The screen may have been replaced while the question was open.
    if (!isStillShown(self) || !stop)
        co_return;
    // The outcome is not used here.
    co_await m_runs->stop();
}

QCoro::Task<> HomeScreen::openServicePorts()
{
    const QPointer<HomeScreen> self(this);
    const QString route = QStringLiteral("/service_ports");
    // With no port service running, the route opens without asking.
    if (!m_runs->portServicesRunning()) {
        m_context.navigate(route);
        co_return;
    }
    const QString dialogName = QLatin1String(HomeObjectNames::portsNeedStopDialog);
    const QString title = QStringLiteral("Services are running");
    const QString question = QStringLiteral("Stop the services before changing their ports. Stop them now?");
    const bool stop = co_await askToStop(this, dialogName, title, question);
    if (!isStillShown(self) || !stop)
        co_return;
    // After the stop, the screen is checked again and the services are confirmed down before
    // navigating.
    const DashboardStopOutcome stopped = co_await m_runs->stop();
    if (!isStillShown(self))
        co_return;
    // A failed stop is reported by its own dialog; the operator stays here.
    if (stopped.kind == DashboardStopOutcome::Kind::Stopped && !m_runs->portServicesRunning())
        m_context.navigate(route);
    else if (!stopped.text.isEmpty())
        m_context.showWarning(stopped.text);
}

QCoro::Task<> HomeScreen::showStartErrorDialog(QString message)
{
    const QPointer<HomeScreen> self(this);
    // The flag keeps a second error from stacking another dialog over the first.
    if (m_errorDialogOpen || !isStillShown(self))
        co_return;
    m_errorDialogOpen = true;
    MessageDialogOptions options;
    options.objectName = QLatin1String(HomeObjectNames::startErrorDialog);
    options.title = QStringLiteral("Start services failed");
    options.text = message + QStringLiteral("\n\nPlease try again. If the issue persists, contact admin.");
    // Close answers 0 and Try again answers 1.
    options.buttons = {DialogButton{QStringLiteral("Close"), 0, QString(), false},
                       DialogButton{QStringLiteral("Try again"), 1, QStringLiteral("primary"), true}};
    QCoro::Task<int> asking = showMessageDialog(this, options);
    const int answer = co_await std::move(asking);
    // If the screen is gone, nothing more is touched.
    if (!self)
        co_return;
    m_errorDialogOpen = false;
    // Try again restarts through the runs only while the screen is still shown.
    if (answer == 1 && isStillShown(self))
        m_runs->start();
}

void HomeScreen::onBusCliStateChanged()
{
    // A replaced screen lingers hidden for a moment; it no longer reacts.
    if (isHidden())
        return;
    const BusCliState &state = m_context.busCliCubit->state();
    if (const auto *installing = std::get_if<InstallingBusCli>(&state)) {
        // Only the initializing message switches the poll to the database-initializing status;
        // other install messages are ignored.
        if (installing->message.compare(kInitializingStatus, Qt::CaseInsensitive) == 0) {
            m_poll->showDatabaseInitializing();
        }
    } else if (const auto *error = std::get_if<BusCliError>(&state)) {
        // The run is ended first, so the busy state clears before the error dialog appears.
        m_runs->endFailedRun();
        showStartErrorDialog(error->message);
    }
}

void HomeScreen::render()
{
    const bool loading = m_poll->isLoading();
    m_loadingSpinner->setVisible(loading);
    m_rowsPanel->setVisible(!loading);
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        it.value()->setStatus(m_poll->statuses().value(it.key()));
    const bool busy = m_runs->isBusy();
    // The focus widget is read before the buttons change, because disabling a focused button moves
    // focus away.
    QWidget *focusedBefore = window()->focusWidget();
    m_startButton->setText(busy ? QStringLiteral("Starting...") : QStringLiteral("Start services"));
    // Start needs status loaded, no run busy and at least one service down; stop needs some
    // service running.
    m_startButton->setEnabled(!loading && !busy && !m_runs->allRunning());
    // One busy flag serves both buttons.
    m_stopButton->setText(busy ? QStringLiteral("Stopping...") : QStringLiteral("Stop DB/Data/Core"));
    m_stopButton->setEnabled(!loading && !busy && m_runs->anyRunning());
    keepFocusOnTheScreen(focusedBefore);
}

void HomeScreen::keepFocusOnTheScreen(QWidget *focusedBefore)
{
    // A disabled button passes the focus along the chain, out of the screen
    // to the caption strip's buttons. The screen holds it while a run is
    // busy, and hands it back to the button, or to the first control.
    if (focusedBefore == m_startButton || focusedBefore == m_stopButton) {
        if (!focusedBefore->isEnabled()) {
            // The disabled button is remembered, and the screen takes the focus itself until the
            // run ends.
            m_focusAfterRun = static_cast<QPushButton *>(focusedBefore);
            setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    // Focus is handed back only once the screen itself holds it and no run is busy; e.g. after
    // Start is pressed, the screen holds focus until busy clears, and Start gets it back if it is
    // enabled again.
    if (!m_focusAfterRun || focusedBefore != this || m_runs->isBusy())
        return;
    // If the remembered button stays disabled, the screen's initial focus widget gets the focus
    // instead.
    QWidget *next = m_focusAfterRun->isEnabled() ? static_cast<QWidget *>(m_focusAfterRun) : initialFocus(this);
    m_focusAfterRun = nullptr;
    if (next && next->isEnabled())
        next->setFocus(Qt::OtherFocusReason);
}
