/*
 * Runs the service ports screen: two PortFields for the database and data ports, a done button,
 * and a flow from the context that loads, checks and submits. load asks the flow for the current
 * ports, leaves at once if services are running, and otherwise fills the fields and schedules
 * their first checks. Each field's checkDue or recheckDue runs checkPort, which numbers the check
 * so only the latest result is shown. submit refuses conflicting ports, rechecks ports in use,
 * then marks the field holding back or submits under a service-change pass and navigates on. After
 * each await, isStillShown decides whether the screen may still act.
 */
#include "home/presentation/service_ports/ServicePortsScreen.h"

#include "common/PortNumber.h"
#include "home/presentation/dialogs/AppDialog.h"
#include "home/presentation/dialogs/StopQuestion.h"
#include "home/presentation/service_ports/PortField.h"
#include "home/presentation/service_ports/ServicePortsObjectNames.h"
#include "home/presentation/widgets/FormCard.h"
#include "home/presentation/widgets/InitialFocus.h"
#include "home/presentation/widgets/StillShown.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kStopBeforeChanging =
    QStringLiteral("The services are running: stop them on the dashboard before changing their ports.");

} // namespace

ServicePortsScreen::ServicePortsScreen(ScreenContext context, const QVariantMap &arguments, Timing timing,
                                       QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
{
    setObjectName(QLatin1String(ServicePortsObjectNames::screen));
    const QVariant nextToDns = arguments.value(QStringLiteral("nextToDns"));
    // Counts only a real bool true; a string "true" or a number leaves it false.
    m_nextToDns = nextToDns.typeId() == QMetaType::Bool && nextToDns.toBool();

    QVBoxLayout *column = addFormCard(this, QStringLiteral("servicePortsCard"));
    // addFormCard returns the card's column layout; the card itself is taken from it to parent the
    // children.
    QWidget *card = column->parentWidget();
    column->setSpacing(18);

    auto *heading = new QLabel(QStringLiteral("Service ports"), card);
    heading->setObjectName(QLatin1String(ServicePortsObjectNames::heading));
    column->addWidget(heading);

    m_databasePort =
        new PortField(QStringLiteral("Database port (PostgreSQL)"), timing.checkDelay, timing.inUseRecheckPeriod, card);
    m_databasePort->setObjectName(QLatin1String(ServicePortsObjectNames::databasePortField));
    column->addWidget(m_databasePort);
    m_dataPort = new PortField(QStringLiteral("Data connection port (Data)"), timing.checkDelay,
                               timing.inUseRecheckPeriod, card);
    m_dataPort->setObjectName(QLatin1String(ServicePortsObjectNames::dataPortField));
    column->addWidget(m_dataPort);
    column->addStretch(1);

    m_doneButton = new QPushButton(QStringLiteral("Hoàn thành"), card);
    m_doneButton->setObjectName(QLatin1String(ServicePortsObjectNames::doneButton));
    m_doneButton->setProperty("tone", QStringLiteral("primary"));
    column->addWidget(m_doneButton);

    // Tab goes database field, data field, done button, whatever the widget creation order.
    setTabOrder(m_databasePort->edit(), m_dataPort->edit());
    setTabOrder(m_dataPort->edit(), m_doneButton);

    connect(m_databasePort, &PortField::checkDue, this, [this] { checkPort(Port::Database); });
    connect(m_dataPort, &PortField::checkDue, this, [this] { checkPort(Port::Data); });
    connect(m_databasePort, &PortField::recheckDue, this, [this] { checkPort(Port::Database, true); });
    connect(m_dataPort, &PortField::recheckDue, this, [this] { checkPort(Port::Data, true); });
    connect(m_doneButton, &QPushButton::clicked, this, [this] { submit(); });
    // Enter in either field presses "Hoàn thành".
    connect(m_databasePort->edit(), &QLineEdit::returnPressed, m_doneButton, &QPushButton::click);
    connect(m_dataPort->edit(), &QLineEdit::returnPressed, m_doneButton, &QPushButton::click);

    setInitialFocus(this, m_databasePort->edit());
    m_flow = m_context.flows.newServicePortsFlow(this, this);
    load();
}

QString ServicePortsScreen::nextRoute() const
{
    // Continues to the DNS port screen when it was opened with nextToDns, and goes home otherwise.
    return m_nextToDns ? QStringLiteral("/dns_port") : QStringLiteral("/home");
}

PortField *ServicePortsScreen::field(Port port) const
{
    // Any value other than Database maps to the data field.
    return port == Port::Database ? m_databasePort : m_dataPort;
}

void ServicePortsScreen::showError(const QString &message)
{
    if (m_context.appDialog)
        m_context.appDialog->showErrorDialog(this, message);
}

QCoro::Task<> ServicePortsScreen::tellUnusableConfiguration(QString userMessage)
{
    const AppDialog *dialog = m_context.appDialog;
    const QString title = QStringLiteral("Invalid configuration");
    if (dialog)
        co_await dialog->showErrorDialog(this, userMessage, title);
}

void ServicePortsScreen::showPorts(int databasePort, int dataPort)
{
    m_databasePort->setText(QString::number(databasePort));
    m_dataPort->setText(QString::number(dataPort));
}

QCoro::Task<bool> ServicePortsScreen::askToStopServices()
{
    const QString dialogName = QLatin1String(ServicePortsObjectNames::stopServicesDialog);
    const QString title = QStringLiteral("Stop running services?");
    const QString question = QStringLiteral("Some services are currently running. They should be stopped "
                                            "before applying new configuration. Stop them now?");
    return askToStop(this, dialogName, title, question);
}

bool ServicePortsScreen::isStillAsking() const
{
    return isStillShown(QPointer<const ServicePortsScreen>(this));
}

// --- Opening ---------------------------------------------------------------------

QCoro::Task<> ServicePortsScreen::load()
{
    const QPointer<ServicePortsScreen> self(this);
    QCoro::Task<std::optional<ServicePortsOpening>> opening = m_flow->open();
    const std::optional<ServicePortsOpening> opened = co_await std::move(opening);
    // An empty result, or a screen no longer shown, ends the load with the fields untouched.
    if (!opened || !isStillShown(self))
        co_return;
    // With services running, the ports are never shown; the warning appears only outside the DNS
    // chain, and the screen navigates on either way.
    if (opened->servicesRunning) {
        // From the dashboard the operator asked for this screen: say why it closes.
        if (!m_nextToDns)
            m_context.showWarning(kStopBeforeChanging);
        m_context.navigate(nextRoute());
        co_return;
    }
    showPorts(opened->databasePort, opened->dataPort);
    // setText does not emit textEdited, so the loaded values are scheduled for checking here.
    m_databasePort->scheduleCheck();
    m_dataPort->scheduleCheck();
}

// --- Port checks ---------------------------------------------------------------------

void ServicePortsScreen::showCheckResult(Port port, int check, const PortCheckStatus &status)
{
    PortField *target = field(port);
    if (target->isLatestCheck(check))
        target->showStatus(status);
}

QCoro::Task<> ServicePortsScreen::checkPort(Port port, bool quietly)
{
    const QPointer<ServicePortsScreen> self(this);
    // An edit's check is due or under way: it will tell.
    if (quietly && (field(port)->isCheckScheduled() || field(port)->status().checking))
        co_return;
    // A reference to this port's flag, so at most one quiet recheck per port runs at a time.
    bool &recheckUnderWay = port == Port::Database ? m_databaseRecheckUnderWay : m_dataRecheckUnderWay;
    if (quietly && recheckUnderWay)
        co_return;
    // Numbered before any result comes back. For example, if check 3 is in flight and an edit
    // starts check 4, the result of 3 fails isLatestCheck and is dropped.
    const int check = field(port)->beginCheck();
    const QString text = field(port)->text();
    // When the flow settles the text without the tool, the verdict is shown at once and nothing is
    // awaited.
    if (const std::optional<PortCheckStatus> verdict = m_flow->verdictWithoutTool(text)) {
        showCheckResult(port, check, *verdict);
        co_return;
    }
    // Only a check the operator caused shows an interim status; a quiet recheck keeps the current
    // status until its result arrives.
    if (!quietly)
        showCheckResult(port, check, {std::nullopt, std::nullopt, true});
    // Text that does not parse as a whole number is passed as 0.
    const int number = static_cast<int>(parseWholeNumber(text).value_or(0));
    if (quietly)
        recheckUnderWay = true;
    QCoro::Task<std::optional<PortCheckStatus>> checking = m_flow->check(port, number);
    const std::optional<PortCheckStatus> result = co_await std::move(checking);
    // self is checked before any member is touched, because the screen may be destroyed during the
    // await; the recheck flag is cleared even when the screen is no longer shown.
    if (!self)
        co_return;
    if (quietly)
        (port == Port::Database ? self->m_databaseRecheckUnderWay : self->m_dataRecheckUnderWay) = false;
    // An empty result leaves the shown status as it is.
    if (!result || !isStillShown(self))
        co_return;
    showCheckResult(port, check, *result);
}

QCoro::Task<> ServicePortsScreen::recheckPortsInUse()
{
    const QPointer<ServicePortsScreen> self(this);
    // Ports are checked one after another; a port is skipped unless it is in use with no check
    // pending or running.
    for (const Port port : {Port::Database, Port::Data}) {
        const PortField *target = field(port);
        if (!target->status().inUse || target->isCheckScheduled() || target->status().checking)
            continue;
        // A normal check, not a quiet one, so the field shows its interim status while the
        // submission waits.
        QCoro::Task<> checking = checkPort(port);
        co_await std::move(checking);
        if (!isStillShown(self))
            co_return;
    }
}

// --- Submitting ----------------------------------------------------------------------

bool ServicePortsScreen::allowsSubmitting(const PortField *port) const
{
    const std::optional<qint64> number = parseWholeNumber(port->text());
    // Text that is not a number or is out of range always holds back, whether or not the tool is
    // available.
    if (!number || !isPortInRange(*number))
        return false;
    // Without the tool, the range check alone decides.
    if (!m_flow->isToolAvailable())
        return true;
    // A verdict counts only for the text it was found for: a change whose
    // check has not started yet is as good as a check under way.
    return port->status().verdict == true && !port->status().checking && !port->isCheckScheduled();
}

PortField *ServicePortsScreen::fieldHoldingBack() const
{
    // The database field is checked first, so when both hold back it is the one marked and
    // focused.
    for (PortField *port : {m_databasePort, m_dataPort}) {
        if (!allowsSubmitting(port))
            return port;
    }
    return nullptr;
}

QCoro::Task<> ServicePortsScreen::submit()
{
    const QPointer<ServicePortsScreen> self(this);
    // The conflict check runs before the m_submitting guard, so a press during a submission can
    // still show a conflict error.
    if (const std::optional<QString> conflict =
            ServicePortsFlow::conflict(m_databasePort->text(), m_dataPort->text())) {
        showError(*conflict);
        co_return;
    }
    // A press during a submission changes nothing.
    if (m_submitting)
        co_return;
    // A program that held a port may have ended since: its port is checked
    // again before it keeps the ports back.
    m_submitting = true;
    QCoro::Task<> rechecking = recheckPortsInUse();
    co_await std::move(rechecking);
    if (!isStillShown(self))
        co_return;
    // Cleared before the holding-back test, so after fixing a marked field the operator can press
    // again.
    m_submitting = false;
    if (PortField *holdingBack = fieldHoldingBack()) {
        // Its status line tells why; the operator is taken there.
        holdingBack->markHoldingBack();
        holdingBack->edit()->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    // Both ports are whole numbers in range, and differ.
    const int databasePort = static_cast<int>(parseWholeNumber(m_databasePort->text()).value_or(0));
    const int dataPort = static_cast<int>(parseWholeNumber(m_dataPort->text()).value_or(0));
    std::optional<ServiceChangeGuard::Pass> pass = m_context.beginServiceChange();
    // Without a pass nothing is submitted, and m_submitting is already false, so the button works
    // again.
    if (!pass)
        co_return;
    m_submitting = true;
    // The pass stays in scope across this await, for the whole of the flow's submit.
    QCoro::Task<std::optional<ServicePortsSubmitOutcome>> submitting = m_flow->submit(databasePort, dataPort);
    const std::optional<ServicePortsSubmitOutcome> outcome = co_await std::move(submitting);
    if (!outcome || !isStillShown(self))
        co_return;
    m_submitting = false;
    // A failed outcome keeps the screen open with an error; any other outcome navigates on.
    if (outcome->kind == ServicePortsSubmitOutcome::Kind::Failed) {
        showError(outcome->text);
        co_return;
    }
    m_context.navigate(nextRoute());
}
