#include "home/presentation/dns_port/DnsPortScreen.h"

#include "common/AppException.h"
#include "common/AppLog.h"
#include "common/Console.h"
#include "common/PortNumber.h"
#include "common/SecureStorage.h"
#include "home/data/bus_cli/BusCliRepo.h"
#include "home/data/bus_cli/StackConstants.h"
#include "home/data/models/AppInfor.h"
#include "home/logic/dns_port/DnsPortInput.h"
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

    setTabOrder(m_dns, m_port);
    setTabOrder(m_port, m_proceed);
    connect(m_proceed, &QPushButton::clicked, this, [this] { proceed(); });
    // Enter in either field presses "Tiếp tục" (which takes no press while busy).
    connect(m_dns, &QLineEdit::returnPressed, m_proceed, &QPushButton::click);
    connect(m_port, &QLineEdit::returnPressed, m_proceed, &QPushButton::click);

    // The sign-in state as it is now is drawn, not reacted to.
    updateProceedButton();
    if (m_context.tamsoCoreCubit)
        connect(m_context.tamsoCoreCubit, &StateHolderBase::stateChanged, this, &DnsPortScreen::reactToCoreState);

    setInitialFocus(this, m_dns);
    loadSavedConfiguration();
}

QString DnsPortScreen::basedCmd() const
{
    const AppInfor *appInfor = m_context.bindings.appInfor;
    return appInfor && appInfor->cliInfor ? appInfor->cliInfor->basedCmd : QString();
}

void DnsPortScreen::log(const QString &line) const
{
    if (m_context.bindings.appLog)
        m_context.bindings.appLog->append(line);
}

void DnsPortScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_dns->setEnabled(!busy);
    m_port->setEnabled(!busy);
    updateProceedButton();
}

void DnsPortScreen::updateProceedButton()
{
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
    showMessageDialog(this, std::move(options));
}

namespace {

// Stores `config`; fails with the store's text.
QCoro::Task<> storeConfiguration(SecureStorage *storage, DnsPortConfigModel config)
{
    if (!storage)
        co_return;
    const ResState<QVariantMap> saved = co_await storage->saveDnsPortConfig(config);
    if (saved.isFailed())
        throw TextFailure(saved.error() ? saved.error()->message : QStringLiteral("not saved"));
}

} // namespace

// --- Opening -------------------------------------------------------------------------

QCoro::Task<> DnsPortScreen::loadSavedConfiguration()
{
    const QPointer<DnsPortScreen> self(this);
    SecureStorage *storage = m_context.bindings.secureStorage;
    log(QStringLiteral("Loading saved configurations...\n"));
    std::optional<QString> failure;
    try {
        ResState<DnsPortConfigModel> loaded = ResFailed<DnsPortConfigModel>();
        if (storage)
            loaded = co_await storage->loadDnsPortConfig();
        if (!isStillShown(self))
            co_return;
        if (!loaded.isSuccess() || !loaded.data()) {
            log(QStringLiteral("No saved DNS/Port configuration found\n"));
            co_return;
        }
        m_current = *loaded.data();
        if (const std::optional<QString> shown = DnsPortInput::shownAddress(*m_current))
            m_dns->setText(*shown);
        if (m_current->uplink)
            m_port->setText(QString::number(*m_current->uplink));
        const std::optional<QString> applied = DnsPortInput::appliedAddress(*m_current);
        if (applied && m_current->uplink)
            m_applied = AppliedEntry{*applied, *m_current->uplink};
        log(QStringLiteral("App Port configuration loaded successfully\n"));
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (!failure || !isStillShown(self))
        co_return;
    Console::writeLine(QStringLiteral("Failed to load configurations: ") + *failure);
    log(QStringLiteral("Failed to load configurations: %1\n").arg(*failure));
}

// --- "Tiếp tục" ------------------------------------------------------------------------

QCoro::Task<> DnsPortScreen::proceed()
{
    if (m_proceed->isBusy())
        co_return;
    const QPointer<DnsPortScreen> self(this);
    const QString dnsText = m_dns->text().trimmed();
    const QString portText = m_port->text().trimmed();
    setBusy(true);
    if (const std::optional<QString> problem = DnsPortInput::problem(dnsText, portText)) {
        setBusy(false);
        showValidationError(*problem);
        co_return;
    }
    const int port = static_cast<int>(parseWholeNumber(portText).value_or(0));
    const BusCliRepo repo(m_context.bindings);
    SecureStorage *storage = m_context.bindings.secureStorage;
    const QString basedCmd = this->basedCmd();

    if (m_applied && m_applied->address == dnsText && m_applied->port == port) {
        // The core service holds these already: nothing to store, write or stop.
        log(QStringLiteral("DNS/Port configuration unchanged\n"));
        setBusy(false);
        m_context.navigate(QStringLiteral("/home"));
        co_return;
    }
    // Until the new entry is written in full, what the core service holds is unknown.
    m_applied.reset();

    std::optional<QString> failure;
    try {
        // Stored first without the address, which is added once the core
        // service holds it: a write that fails half-way is written again on
        // the next "Tiếp tục", even after a restart.
        const DnsPortConfigModel next{DnsPortInput::hostOf(dnsText), port,
                                      m_current ? m_current->downlink : std::nullopt};
        m_current = next;
        co_await storeConfiguration(storage, next);
        if (!isStillShown(self))
            co_return;
        // The core service gets the whole address as typed.
        co_await repo.applyTamsoCoreDnsAndMaskPort(basedCmd, port, dnsText);
        if (!isStillShown(self))
            co_return;
        DnsPortConfigModel applied = next;
        applied.dnsUrl = dnsText;
        m_current = applied;
        co_await storeConfiguration(storage, applied);
        if (!isStillShown(self))
            co_return;
        const QString coreStatus = co_await repo.checkServiceStatus(Stack::tamsoCore, basedCmd);
        if (!isStillShown(self))
            co_return;
        if (coreStatus == Stack::running) {
            const QString dialogName = QLatin1String(DnsPortObjectNames::coreStopDialog);
            const QString title = QStringLiteral("Stop required");
            const QString question = QStringLiteral("Tamso Core is currently running. It should be stopped before DNS "
                                                    "changes can take effect. Stop it now?");
            const bool stop = co_await askToStop(this, dialogName, title, question);
            if (!isStillShown(self))
                co_return;
            if (stop) {
                co_await repo.stopTamsoCore(basedCmd);
                if (!isStillShown(self))
                    co_return;
            }
        }
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (!isStillShown(self))
        co_return;
    setBusy(false);
    if (failure) {
        showValidationError(QStringLiteral("Đã xảy ra lỗi không mong muốn: ") + *failure);
        co_return;
    }
    m_context.navigate(QStringLiteral("/home"));
}

// --- Core-service sign-in --------------------------------------------------------------

void DnsPortScreen::reactToCoreState()
{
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
        askForLogin();
    } else if (const auto *error = std::get_if<TamsoCoreError>(&state)) {
        Console::writeLine(QStringLiteral("❌ TamsoCore error: ") + error->message);
        log(QStringLiteral("TamsoCore error: %1\n").arg(error->message));
        Console::writeLine(QStringLiteral("🔄 Showing error dialog..."));
        showValidationError(QStringLiteral("Tamso Core got error!"));
    } else if (std::holds_alternative<ShowLoading>(state)) {
        Console::writeLine(QStringLiteral("⏳ Login in progress..."));
        log(QStringLiteral("Login in progress...\n"));
    }
    updateProceedButton();
}

QCoro::Task<> DnsPortScreen::askForLogin()
{
    // One login dialog at a time, however many failures arrive meanwhile.
    if (m_loginDialogOpen)
        co_return;
    m_loginDialogOpen = true;
    const QPointer<DnsPortScreen> self(this);
    const ScreenContext context = m_context;
    const std::optional<LoginRequestModel> credentials = co_await askForCoreLogin(this, context);
    if (!isStillShown(self))
        co_return;
    m_loginDialogOpen = false;
    if (credentials && m_context.tamsoCoreCubit)
        m_context.tamsoCoreCubit->login(credentials->phoneNumber, credentials->password);
}
