#include "home/presentation/service_ports/ServicePortsScreen.h"

#include "common/AppException.h"
#include "common/Console.h"
#include "common/PathStyle.h"
#include "common/PortNumber.h"
#include "common/SecureStorage.h"
#include "home/data/bus_cli/BusCliRepo.h"
#include "home/data/bus_cli/PublicTomlServiceConfig.h"
#include "home/data/bus_cli/StackConstants.h"
#include "home/data/models/AppInfor.h"
#include "home/data/models/AppPortConfigModel.h"
#include "home/presentation/dialogs/AppDialog.h"
#include "home/presentation/dialogs/StopQuestion.h"
#include "home/presentation/service_ports/PortField.h"
#include "home/presentation/service_ports/ServicePortsObjectNames.h"
#include "home/presentation/widgets/FormCard.h"
#include "home/presentation/widgets/InitialFocus.h"
#include "home/presentation/widgets/StillShown.h"
#include "home/data/models/ToolFolderOf.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kMissingToolMessage = QStringLiteral("tamso_cli.exe not found; port check runs after CLI is installed.");
const QString kDefaultDns = QStringLiteral("127.0.0.1");
const QString kStopBeforeChanging =
    QStringLiteral("The services are running: stop them on the dashboard before changing their ports.");

// The services that run with the old configuration, in the order they are stopped.
struct RunningServices
{
    bool database = false;
    bool data = false;
    bool core = false;
    bool any() const { return database || data || core; }
};

QCoro::Task<RunningServices> findRunningServices(BusCliRepo repo, QString basedCmd)
{
    RunningServices found;
    const QString database = co_await repo.checkServiceStatus(Stack::postgres, basedCmd);
    found.database = database == Stack::running;
    const QString data = co_await repo.checkServiceStatus(Stack::mosquitto, basedCmd);
    found.data = data == Stack::running;
    const QString core = co_await repo.checkServiceStatus(Stack::tamsoCore, basedCmd);
    found.core = core == Stack::running;
    co_return found;
}

// Once the operator has chosen to stop, every service is stopped, whatever
// happens to the screen meanwhile.
QCoro::Task<> stopServices(BusCliRepo repo, QString basedCmd, RunningServices services)
{
    if (services.database)
        co_await repo.stopPostgres(basedCmd);
    if (services.data)
        co_await repo.stopMosquitto(basedCmd);
    if (services.core)
        co_await repo.stopTamsoCore(basedCmd);
}

} // namespace

ServicePortsScreen::ServicePortsScreen(ScreenContext context, const QVariantMap &arguments, Timing timing,
                                       QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
{
    setObjectName(QLatin1String(ServicePortsObjectNames::screen));
    const QVariant nextToDns = arguments.value(QStringLiteral("nextToDns"));
    m_nextToDns = nextToDns.typeId() == QMetaType::Bool && nextToDns.toBool();

    QVBoxLayout *column = addFormCard(this, QStringLiteral("servicePortsCard"));
    QWidget *card = column->parentWidget();
    column->setSpacing(18);

    auto *heading = new QLabel(QStringLiteral("Service ports"), card);
    heading->setObjectName(QLatin1String(ServicePortsObjectNames::heading));
    column->addWidget(heading);

    m_databasePort = new PortField(QStringLiteral("Database port (PostgreSQL)"), timing.checkDelay, card);
    m_databasePort->setObjectName(QLatin1String(ServicePortsObjectNames::databasePortField));
    column->addWidget(m_databasePort);
    m_dataPort = new PortField(QStringLiteral("Data connection port (Data)"), timing.checkDelay, card);
    m_dataPort->setObjectName(QLatin1String(ServicePortsObjectNames::dataPortField));
    column->addWidget(m_dataPort);
    column->addStretch(1);

    m_doneButton = new QPushButton(QStringLiteral("Hoàn thành"), card);
    m_doneButton->setObjectName(QLatin1String(ServicePortsObjectNames::doneButton));
    m_doneButton->setProperty("tone", QStringLiteral("primary"));
    column->addWidget(m_doneButton);

    setTabOrder(m_databasePort->edit(), m_dataPort->edit());
    setTabOrder(m_dataPort->edit(), m_doneButton);

    connect(m_databasePort, &PortField::checkDue, this, [this] { checkPort(Port::Database); });
    connect(m_dataPort, &PortField::checkDue, this, [this] { checkPort(Port::Data); });
    connect(m_doneButton, &QPushButton::clicked, this, [this] { submit(); });
    // Enter in either field presses "Hoàn thành".
    connect(m_databasePort->edit(), &QLineEdit::returnPressed, m_doneButton, &QPushButton::click);
    connect(m_dataPort->edit(), &QLineEdit::returnPressed, m_doneButton, &QPushButton::click);

    setInitialFocus(this, m_databasePort->edit());
    load();
}

QString ServicePortsScreen::nextRoute() const
{
    return m_nextToDns ? QStringLiteral("/dns_port") : QStringLiteral("/home");
}

QString ServicePortsScreen::basedCmd() const
{
    return toolFolderOf(m_context.bindings.appInfor);
}

bool ServicePortsScreen::isToolAvailable() const
{
    QString folder = basedCmd();
    if (folder.isEmpty())
        return false;
    if (nativePathStyle() == PathStyle::Windows)
        folder.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QFileInfo::exists(joinPath(folder, Stack::toolFileName));
}

PortField *ServicePortsScreen::field(Port port) const
{
    return port == Port::Database ? m_databasePort : m_dataPort;
}

void ServicePortsScreen::showError(const QString &message)
{
    if (m_context.appDialog)
        m_context.appDialog->showErrorDialog(this, message);
}

QCoro::Task<> ServicePortsScreen::showInvalidConfiguration(QString message)
{
    const AppDialog *dialog = m_context.appDialog;
    const QString title = QStringLiteral("Invalid configuration");
    if (dialog)
        co_await dialog->showErrorDialog(this, message, title);
}

// --- Opening ---------------------------------------------------------------------

QCoro::Task<> ServicePortsScreen::load()
{
    const QPointer<ServicePortsScreen> self(this);
    const BusCliRepo repo(m_context.bindings);
    SecureStorage *storage = m_context.bindings.secureStorage;
    const QString basedCmd = this->basedCmd();

    if (!basedCmd.isEmpty()) {
        bool bothRunning = false;
        std::optional<QString> unusableToml;
        try {
            bothRunning = co_await repo.trySkipServicePortsWhenRunning(basedCmd);
        } catch (const PublicTomlIllDefinedException &problem) {
            unusableToml = problem.userMessage();
        } catch (const std::exception &error) {
            // The ports can still be chosen; the fields are filled below.
            Console::writeLine(QStringLiteral("ServicePortsScreen: running services could not be checked: ") +
                               exceptionText(error));
        }
        if (!isStillShown(self))
            co_return;
        if (bothRunning) {
            // From the dashboard the operator asked for this screen: say why it closes.
            if (!m_nextToDns)
                m_context.showWarning(kStopBeforeChanging);
            m_context.navigate(nextRoute());
            co_return;
        }
        if (unusableToml) {
            co_await showInvalidConfiguration(*unusableToml);
            if (!isStillShown(self))
                co_return;
        }
    }

    if (basedCmd.isEmpty()) {
        m_databasePort->setText(QString::number(Stack::defaultDatabasePort));
        m_dataPort->setText(QString::number(Stack::defaultBrokerPort));
    } else {
        std::optional<QString> unusableToml;
        try {
            const QMap<QString, int> ports = repo.readPortsFromPublicToml(basedCmd);
            m_databasePort->setText(
                QString::number(ports.value(QStringLiteral("postgresPort"), Stack::defaultDatabasePort)));
            m_dataPort->setText(QString::number(ports.value(QStringLiteral("uplinkPort"), Stack::defaultBrokerPort)));
        } catch (const std::exception &error) {
            m_databasePort->setText(QString::number(Stack::defaultDatabasePort));
            m_dataPort->setText(QString::number(Stack::defaultBrokerPort));
            if (const auto *problem = dynamic_cast<const PublicTomlIllDefinedException *>(&error))
                unusableToml = problem->userMessage();
        }
        if (unusableToml) {
            co_await showInvalidConfiguration(*unusableToml);
            if (!isStillShown(self))
                co_return;
        }
    }

    if (storage) {
        const ResState<AppPortConfigModel> stored = co_await storage->loadAppPortConfig();
        if (!isStillShown(self))
            co_return;
        // Stored ports win over public.toml and the defaults.
        if (stored.isSuccess() && stored.data()) {
            if (stored.data()->postgresPort)
                m_databasePort->setText(QString::number(*stored.data()->postgresPort));
            if (stored.data()->uplinkPort)
                m_dataPort->setText(QString::number(*stored.data()->uplinkPort));
        }
    }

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

QCoro::Task<> ServicePortsScreen::checkPort(Port port)
{
    const QPointer<ServicePortsScreen> self(this);
    const int check = field(port)->beginCheck();
    const std::optional<qint64> number = parseWholeNumber(field(port)->text());
    if (!number) {
        showCheckResult(port, check, {std::nullopt, QStringLiteral("Enter a valid number"), false});
        co_return;
    }
    if (!isPortInRange(*number)) {
        showCheckResult(port, check, {false, QStringLiteral("Invalid port (1-65535)"), false});
        co_return;
    }
    if (!isToolAvailable()) {
        showCheckResult(port, check, {std::nullopt, kMissingToolMessage, false});
        co_return;
    }
    showCheckResult(port, check, {std::nullopt, std::nullopt, true});

    const BusCliRepo repo(m_context.bindings);
    const QString basedCmd = this->basedCmd();
    const QString service = port == Port::Database ? Stack::postgres : Stack::mosquitto;
    PortCheckStatus result;
    try {
        bool serviceRunning = false;
        if (!basedCmd.isEmpty())
            serviceRunning = co_await repo.isServiceRunning(service, basedCmd);
        if (serviceRunning) {
            // The service holds its own port: the port is not tested and counts as usable.
            result = {true, QStringLiteral("Service already running"), false};
        } else {
            const int portNumber = static_cast<int>(*number);
            const bool free = co_await repo.checkLocalUpDownlink(portNumber);
            result = free ? PortCheckStatus{true, std::nullopt, false}
                          : PortCheckStatus{false, QStringLiteral("Port is in use"), false};
        }
    } catch (const std::exception &error) {
        result = {std::nullopt, QStringLiteral("Check failed: ") + exceptionText(error), false};
    }
    if (!isStillShown(self))
        co_return;
    showCheckResult(port, check, result);
}

// --- Submitting ----------------------------------------------------------------------

bool ServicePortsScreen::allowsSubmitting(const PortField *port) const
{
    const std::optional<qint64> number = parseWholeNumber(port->text());
    if (!number || !isPortInRange(*number))
        return false;
    if (!isToolAvailable())
        return true;
    // A verdict counts only for the text it was found for: a change whose
    // check has not started yet is as good as a check under way.
    return port->status().verdict == true && !port->status().checking && !port->isCheckScheduled();
}

PortField *ServicePortsScreen::fieldHoldingBack() const
{
    for (PortField *port : {m_databasePort, m_dataPort}) {
        if (!allowsSubmitting(port))
            return port;
    }
    return nullptr;
}

QCoro::Task<> ServicePortsScreen::submit()
{
    const QPointer<ServicePortsScreen> self(this);
    const std::optional<qint64> databaseNumber = parseWholeNumber(m_databasePort->text());
    const std::optional<qint64> dataNumber = parseWholeNumber(m_dataPort->text());
    if (databaseNumber && dataNumber && *databaseNumber == *dataNumber) {
        showError(QStringLiteral("PostgreSQL and Data ports must differ"));
        co_return;
    }
    // A press during a submission changes nothing.
    if (m_submitting)
        co_return;
    if (PortField *holdingBack = fieldHoldingBack()) {
        // Its status line tells why; the operator is taken there.
        holdingBack->markHoldingBack();
        holdingBack->edit()->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    // Both ports are whole numbers in range, and differ.
    const std::pair<int, int> ports{static_cast<int>(*databaseNumber), static_cast<int>(*dataNumber)};
    std::optional<ServiceChangeGuard::Pass> pass = m_context.beginServiceChange();
    if (!pass)
        co_return;
    m_submitting = true;

    const BusCliRepo repo(m_context.bindings);
    SecureStorage *storage = m_context.bindings.secureStorage;
    const QString basedCmd = this->basedCmd();

    std::optional<QString> kept;
    std::optional<int> keptDownlink;
    if (storage) {
        const ResState<AppPortConfigModel> stored = co_await storage->loadAppPortConfig();
        if (!isStillShown(self))
            co_return;
        if (stored.isSuccess() && stored.data()) {
            kept = stored.data()->dns;
            keptDownlink = stored.data()->downlinkPort;
        }
        AppPortConfigModel chosen;
        chosen.dns = kept.value_or(kDefaultDns);
        chosen.uplinkPort = ports.second;
        chosen.downlinkPort = keptDownlink.value_or(Stack::defaultCorePort);
        chosen.postgresPort = ports.first;
        const ResState<QVariantMap> saved = co_await storage->saveAppPortConfig(chosen);
        if (!isStillShown(self))
            co_return;
        // Writing the tool's configuration from the store would write the old ports.
        if (saved.isFailed()) {
            m_submitting = false;
            showError(saved.error() ? saved.error()->message : QStringLiteral("The ports could not be stored."));
            co_return;
        }
    }
    if (!isStillShown(self))
        co_return;
    if (!isToolAvailable()) {
        m_submitting = false;
        showError(QStringLiteral("Tamso CLI not found in the selected folder. Please complete the installation step "
                                 "first."));
        co_return;
    }

    std::optional<QString> failure;
    RunningServices running;
    try {
        co_await repo.applyConfiguredServicePortsFromStorage();
        // Once the screen is gone nobody could answer the stop question.
        if (!isStillShown(self))
            co_return;
        if (!basedCmd.isEmpty())
            running = co_await findRunningServices(repo, basedCmd);
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (!isStillShown(self))
        co_return;
    if (!failure && running.any()) {
        const QString dialogName = QLatin1String(ServicePortsObjectNames::stopServicesDialog);
        const QString title = QStringLiteral("Stop running services?");
        const QString question = QStringLiteral("Some services are currently running. They should be stopped "
                                                "before applying new configuration. Stop them now?");
        const bool stop = co_await askToStop(this, dialogName, title, question);
        if (!isStillShown(self))
            co_return;
        if (stop) {
            try {
                co_await stopServices(repo, basedCmd, running);
            } catch (const std::exception &error) {
                failure = exceptionText(error);
            }
            if (!isStillShown(self))
                co_return;
        }
    }
    m_submitting = false;
    if (failure) {
        showError(*failure);
        co_return;
    }
    m_context.navigate(nextRoute());
}
