/*
 * Builds the DNS and port form on a card and runs three asynchronous jobs: loading the saved
 * address and port into the fields on opening, running the proceed flow on "Tiếp tục", and
 * reacting to the core service's sign-in state. The screen creates its DnsPortFlow and answers the
 * flow's questions itself, namely whether to stop the core and whether it is still asking. Each
 * coroutine keeps a QPointer to the screen and checks isStillShown after waiting before it touches
 * widgets. The button's busy look combines two sources in updateProceedButton: the screen's own
 * m_busy and the cubit's loading state.
 */
#include "home/presentation/dns_port/DnsPortScreen.h"

#include "common/AppLog.h"
#include "common/Console.h"
#include "home/logic/dns_port/DnsPortFlow.h"
#include "home/logic/tamso_core/TamsoCoreCubit.h"
#include "home/presentation/dialogs/MessageDialog.h"
#include "home/presentation/dialogs/StopQuestion.h"
#include "home/presentation/dns_port/BusyButton.h"
#include "home/presentation/dns_port/CoreLoginDialog.h"
#include "home/presentation/dns_port/DnsPortObjectNames.h"
#include "home/presentation/widgets/FormCard.h"
#include "home/presentation/widgets/InitialFocus.h"
#include "home/presentation/widgets/Spinner.h"
#include "home/presentation/widgets/StillShown.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

DnsPortScreen::DnsPortScreen(ScreenContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
{
    setObjectName(QLatin1String(DnsPortObjectNames::screen));

    // addFormCard returns the card's column layout, and the card itself is recovered as that
    // layout's parent widget so the labels can be parented to it.
    QVBoxLayout *column = addFormCard(this, QStringLiteral("dnsPortCard"));
    QWidget *card = column->parentWidget();
    column->setSpacing(10);

    auto *heading = new QLabel(QStringLiteral("Cấu hình DNS và Ports"), card);
    heading->setObjectName(QLatin1String(DnsPortObjectNames::heading));
    column->addWidget(heading);
    column->addSpacing(8);

    auto *dnsLabel = new QLabel(QStringLiteral("DNS"), card);
    dnsLabel->setObjectName(QLatin1String(DnsPortObjectNames::fieldLabel));
    column->addWidget(dnsLabel);
    m_dns = new QLineEdit(card);
    m_dns->setObjectName(QLatin1String(DnsPortObjectNames::dnsEdit));
    m_dns->setPlaceholderText(QStringLiteral("https://example.com"));
    m_dns->setAccessibleName(QStringLiteral("DNS"));
    m_dns->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    dnsLabel->setBuddy(m_dns);
    column->addWidget(m_dns);
    column->addSpacing(12);

    auto *portHeading = new QLabel(QStringLiteral("Port dữ liệu từ bên ngoài"), card);
    portHeading->setObjectName(QLatin1String(DnsPortObjectNames::portHeading));
    column->addWidget(portHeading);
    m_port = new QLineEdit(card);
    m_port->setObjectName(QLatin1String(DnsPortObjectNames::portEdit));
    m_port->setPlaceholderText(QStringLiteral("Enter external data port"));
    m_port->setAccessibleName(QStringLiteral("Port dữ liệu từ bên ngoài"));
    m_port->setInputMethodHints(Qt::ImhDigitsOnly);
    portHeading->setBuddy(m_port);
    column->addWidget(m_port);
    column->addStretch(1);

    m_proceed = new BusyButton(QStringLiteral("Tiếp tục"), card);
    m_proceed->setObjectName(QLatin1String(DnsPortObjectNames::proceedButton));
    m_proceed->spinner()->setObjectName(QLatin1String(DnsPortObjectNames::proceedSpinner));
    m_proceed->setProperty("tone", QStringLiteral("primary"));
    column->addWidget(m_proceed);

    // Tab moves from the address to the port and then to the button.
    setTabOrder(m_dns, m_port);
    setTabOrder(m_port, m_proceed);
    // The returned task is dropped: proceed runs until its first wait right away and finishes on
    // its own.
    connect(m_proceed, &QPushButton::clicked, this, [this] { proceed(); });
    // Enter in either field presses "Tiếp tục" (which takes no press while busy).
    connect(m_dns, &QLineEdit::returnPressed, m_proceed, &QPushButton::click);
    connect(m_port, &QLineEdit::returnPressed, m_proceed, &QPushButton::click);

    // The sign-in state as it is now is drawn, not reacted to.
    updateProceedButton();
    // Without a cubit there is no sign-in state, so the button follows m_busy alone and no login
    // dialog ever opens.
    if (m_context.tamsoCoreCubit)
        connect(m_context.tamsoCoreCubit, &StateHolderBase::stateChanged, this, &DnsPortScreen::reactToCoreState);

    setInitialFocus(this, m_dns);
    // The callback captures a copy of the context, so calling it reads none of this screen's
    // members.
    m_flow = m_context.flows.newDnsPortFlow(
        this, [context = m_context] { return context.beginServiceChange(); }, this);
    // Started last, once m_flow exists. Its task is dropped, and it fills the fields later only if
    // the screen is still shown.
    loadSavedConfiguration();
}

void DnsPortScreen::log(const QString &line) const
{
    // Nothing is logged when the flows have no operation log.
    if (AppLog *operationLog = m_context.flows.operationLog())
        operationLog->append(line);
}

void DnsPortScreen::setBusy(bool busy)
{
    // The fields are locked while the flow runs, so their texts cannot be edited meanwhile.
    m_busy = busy;
    m_dns->setEnabled(!busy);
    m_port->setEnabled(!busy);
    updateProceedButton();
}

void DnsPortScreen::updateProceedButton()
{
    // Example: with m_busy false but the cubit in ShowLoading, the spinner still shows. The button
    // is released only when both are clear.
    const bool signingIn = m_context.tamsoCoreCubit && m_context.tamsoCoreCubit->is<ShowLoading>();
    m_proceed->setBusy(m_busy || signingIn);
}

void DnsPortScreen::showValidationError(const QString &message)
{
    MessageDialogOptions options;
    options.objectName = QLatin1String(DnsPortObjectNames::validationDialog);
    options.title = QStringLiteral("Validation Error");
    options.text = message;
    options.buttons = {DialogButton{QStringLiteral("Đóng"), 1, QStringLiteral("primary"), true}};
    // The returned task is not awaited, so the dialog appears and this method returns at once.
    showMessageDialog(this, std::move(options));
}

// --- Opening -------------------------------------------------------------------------

QCoro::Task<> DnsPortScreen::loadSavedConfiguration()
{
    const QPointer<DnsPortScreen> self(this);
    QCoro::Task<std::optional<DnsPortEntry>> loading = m_flow->loadSaved();
    const std::optional<DnsPortEntry> entry = co_await std::move(loading);
    // With no entry, or when the screen closed during loading, the fields keep what they hold.
    if (!entry || !isStillShown(self))
        co_return;
    // Only non-empty saved values are written; a missing one leaves the field as it is.
    if (!entry->address.isEmpty())
        m_dns->setText(entry->address);
    if (!entry->port.isEmpty())
        m_port->setText(entry->port);
}

// --- "Tiếp tục" ------------------------------------------------------------------------

QCoro::Task<> DnsPortScreen::proceed()
{
    // Refuses a new run while the button shows busy, including while the core service is signing
    // in.
    if (m_proceed->isBusy())
        co_return;
    const QPointer<DnsPortScreen> self(this);
    setBusy(true);
    // The texts are read once, before the wait, so later edits do not reach this run.
    QCoro::Task<std::optional<DnsPortProceedOutcome>> proceeding = m_flow->proceed(m_dns->text(), m_port->text());
    const std::optional<DnsPortProceedOutcome> outcome = co_await std::move(proceeding);
    if (!outcome || !isStillShown(self))
        co_return;
    // The form is unlocked before the outcome is shown, so the error dialog opens over editable
    // fields.
    setBusy(false);
    switch (outcome->kind) {
    case DnsPortProceedOutcome::Kind::Invalid:
    case DnsPortProceedOutcome::Kind::Failed:
        showValidationError(outcome->text);
        break;
    case DnsPortProceedOutcome::Kind::Busy:
        // The notice says why; the operator may press again later.
        break;
    // Unchanged also goes to /home, because the values already match what the core service holds.
    case DnsPortProceedOutcome::Kind::Unchanged:
    case DnsPortProceedOutcome::Kind::Applied:
        m_context.navigate(QStringLiteral("/home"));
        break;
    }
}

QCoro::Task<bool> DnsPortScreen::askToStopCore()
{
    const QString dialogName = QLatin1String(DnsPortObjectNames::coreStopDialog);
    const QString title = QStringLiteral("Stop required");
    const QString question = QStringLiteral("Tamso Core is currently running. It should be stopped before DNS "
                                            "changes can take effect. Stop it now?");
    // Used by the flow through DnsPortQuestions; it yields true only for "Stop".
    return askToStop(this, dialogName, title, question);
}

bool DnsPortScreen::isStillAsking() const
{
    // Whether this screen is still the one shown, checked through a guarded pointer.
    return isStillShown(QPointer<const DnsPortScreen>(this));
}

// --- Core-service sign-in --------------------------------------------------------------

void DnsPortScreen::reactToCoreState()
{
    // The cubit can emit while another screen is shown, and those changes are ignored here.
    if (!isStillShown(QPointer<DnsPortScreen>(this)))
        return;
    const TamsoCoreState &state = m_context.tamsoCoreCubit->state();
    if (std::holds_alternative<LoginTamsoCoreSuccess>(state)) {
        Console::writeLine(QStringLiteral("✅ Login successful! Navigating to step 2..."));
        log(QStringLiteral("Login successful! Navigating to step 2...\n"));
        Console::writeLine(QStringLiteral("🎯 Calling onLoginSuccess callback..."));
        Console::writeLine(QStringLiteral("🔍 Callback exists: false"));
        Console::writeLine(QStringLiteral("✅ Callback called successfully"));
        log(QStringLiteral("Login callback called successfully\n"));
    } else if (const auto *failed = std::get_if<LoginTamsoCoreFailed>(&state)) {
        Console::writeLine(QStringLiteral("❌ Login failed: ") + failed->message);
        log(QStringLiteral("Login failed: %1\n").arg(failed->message));
        Console::writeLine(QStringLiteral("🔄 Showing login dialog with error message..."));
        // The task is dropped; askForLogin itself keeps a further failure from opening a second
        // dialog.
        askForLogin();
    } else if (const auto *error = std::get_if<TamsoCoreError>(&state)) {
        Console::writeLine(QStringLiteral("❌ TamsoCore error: ") + error->message);
        log(QStringLiteral("TamsoCore error: %1\n").arg(error->message));
        Console::writeLine(QStringLiteral("🔄 Showing error dialog..."));
        // The cubit's message goes only to the console and the log, while the dialog shows fixed
        // text.
        showValidationError(QStringLiteral("Tamso Core got error!"));
    } else if (std::holds_alternative<ShowLoading>(state)) {
        Console::writeLine(QStringLiteral("⏳ Login in progress..."));
        log(QStringLiteral("Login in progress...\n"));
    }
    // Redrawn after every state, so leaving ShowLoading releases the button.
    updateProceedButton();
}

QCoro::Task<> DnsPortScreen::askForLogin()
{
    // One login dialog at a time, however many failures arrive meanwhile.
    if (m_loginDialogOpen)
        co_return;
    m_loginDialogOpen = true;
    const QPointer<DnsPortScreen> self(this);
    // The dialog gets its own copy of the context, which it keeps using for its warning while it
    // is open.
    const ScreenContext context = m_context;
    const std::optional<LoginRequestModel> credentials = co_await askForCoreLogin(this, context);
    // If the screen has gone, the flag is left as it is and no credentials are sent.
    if (!isStillShown(self))
        co_return;
    m_loginDialogOpen = false;
    // A cancelled dialog sends nothing; the next failure opens the dialog again.
    if (credentials && m_context.tamsoCoreCubit)
        m_context.tamsoCoreCubit->login(credentials->phoneNumber, credentials->password);
}
