/*
 * Drives the service ports screen in three phases. open() reads the ports to show,
 * verdictWithoutTool() and check() judge each typed port, and submit() stores the pair, writes it
 * into the tool and offers to stop the services still on the old ports. Each coroutine copies what
 * it needs (repo, storage, questions, tool folder) before its first suspension. It then checks
 * through a QPointer that the flow still exists and the operator is still on the screen, and
 * returns nothing once that fails. The operator is reached only through ServicePortsQuestions,
 * whose calls may suspend while a message or question is open.
 */
#include "home/logic/service_ports/ServicePortsFlow.h"

#include "common/AppException.h"
#include "common/Console.h"
#include "common/PathStyle.h"
#include "common/PortNumber.h"
#include "common/SecureStorage.h"
#include "common/models/AppInfor.h"
#include "common/models/ToolFolderOf.h"
#include "common/records/AppPortConfigModel.h"
#include "home/data/bus_cli/BusCliRepo.h"
#include "home/data/bus_cli/PortHolder.h"
#include "home/data/bus_cli/PublicTomlServiceConfig.h"
#include "home/data/bus_cli/StackConstants.h"
#include "home/logic/service_ports/ServicePortsQuestions.h"

#include <QFileInfo>
#include <QPointer>

namespace {

// Becomes a port field's status as a message with no verdict (warning tone) when the tool file is
// missing.
const QString kMissingToolMessage = QStringLiteral("tamso_cli.exe not found; port check runs after CLI is installed.");
// Returned by submit() as its failure when the tool is missing; by then the ports may already be
// in the store.
const QString kMissingToolFolderMessage =
    QStringLiteral("Tamso CLI not found in the selected folder. Please complete the installation step first.");
// The DNS written on submit when the store holds none to keep.
const QString kDefaultDns = QStringLiteral("127.0.0.1");

// The services that run with the old configuration, in the order they are stopped.
struct RunningServices
{
    // Each flag is set only when the status text equals Stack::running exactly; any other text
    // counts as not running.
    bool database = false;
    bool data = false;
    bool core = false;
    // In submit(), all three false means the stop question is never asked.
    bool any() const { return database || data || core; }
};

// Queries the three statuses one after another, in the order they are stopped. An exception from
// any query ends the task and reaches submit(), which reports it as the failure. The repo and the
// folder are taken by value so they live in the coroutine frame.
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
    // Only the services found running are stopped, database first, then data, then core, with no
    // check of the screen between them.
    if (services.database)
        co_await repo.stopPostgres(basedCmd);
    if (services.data)
        co_await repo.stopMosquitto(basedCmd);
    if (services.core)
        co_await repo.stopTamsoCore(basedCmd);
}

// The ports public.toml holds, or the defaults; `unusable` gets the reason it
// cannot be used, when that is the reason.
QMap<QString, int> readPublicTomlPorts(const BusCliRepo &repo, const QString &basedCmd,
                                       std::optional<QString> &unusable)
{
    // Starting from the defaults means that an empty folder, a failed read or a key the file lacks
    // all leave Stack's default ports.
    QMap<QString, int> ports{{QStringLiteral("postgresPort"), Stack::defaultDatabasePort},
                             {QStringLiteral("uplinkPort"), Stack::defaultBrokerPort}};
    // With no tool folder there is no public.toml to read, so the defaults are returned and
    // `unusable` is left untouched.
    if (basedCmd.isEmpty())
        return ports;
    try {
        const QMap<QString, int> read = repo.readPortsFromPublicToml(basedCmd);
        // value() with a default fills a key the file lacks; for example, a file holding only
        // postgresPort keeps the default uplink port.
        ports.insert(QStringLiteral("postgresPort"),
                     read.value(QStringLiteral("postgresPort"), Stack::defaultDatabasePort));
        ports.insert(QStringLiteral("uplinkPort"), read.value(QStringLiteral("uplinkPort"), Stack::defaultBrokerPort));
    } catch (const PublicTomlIllDefinedException &problem) {
        // Only the ill-defined case is passed back for the operator; any other exception keeps the
        // defaults without a message.
        unusable = problem.userMessage();
    } catch (const std::exception &) {
        // The defaults stand.
    }
    return ports;
}

} // namespace

// `questions` is not owned; the header requires it to outlive this flow.
ServicePortsFlow::ServicePortsFlow(AppBindings bindings, ServicePortsQuestions *questions, QObject *parent)
    : QObject(parent)
    , m_bindings(std::move(bindings))
    , m_questions(questions)
{}

bool ServicePortsFlow::isStillWanted() const
{
    // Whether the flow is still wanted rests entirely on the screen's answer; the QPointer checks
    // in the coroutines cover the flow's own destruction.
    return m_questions->isStillAsking();
}

QString ServicePortsFlow::basedCmd() const
{
    // The tool folder from the app info; an empty result means no folder is chosen, and every
    // caller then skips the tool.
    return toolFolderOf(m_bindings.appInfor);
}

bool ServicePortsFlow::isToolAvailable() const
{
    QString folder = basedCmd();
    if (folder.isEmpty())
        return false;
    // On Windows the forward slashes become backslashes before the tool file name is joined, so
    // "C:/tools" is tested as "C:\tools" plus the file name.
    if (nativePathStyle() == PathStyle::Windows)
        folder.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QFileInfo::exists(joinPath(folder, Stack::toolFileName));
}

// --- Opening ---------------------------------------------------------------------

QCoro::Task<std::optional<ServicePortsOpening>> ServicePortsFlow::open()
{
    // The QPointer becomes null if the flow is destroyed while suspended; the lambda captures it
    // by reference, which holds because both live in the coroutine frame.
    const QPointer<ServicePortsFlow> self(this);
    const auto stillWanted = [&self] { return self && self->isStillWanted(); };
    // These copies are taken before the first co_await so that later steps do not read members
    // through `this` after a suspension.
    ServicePortsQuestions *const questions = m_questions;
    const BusCliRepo repo(m_bindings);
    SecureStorage *storage = m_bindings.secureStorage;
    const QString basedCmd = this->basedCmd();
    ServicePortsOpening opening;
    // The message the operator has read already, not shown again.
    std::optional<QString> told;

    if (!basedCmd.isEmpty()) {
        std::optional<QString> unusable;
        try {
            // When this is true the screen moves on at once, and the opening returned below still
            // carries ports 0 and 0 because nothing has been read into it.
            opening.servicesRunning = co_await repo.trySkipServicePortsWhenRunning(basedCmd);
        } catch (const PublicTomlIllDefinedException &problem) {
            unusable = problem.userMessage();
        } catch (const std::exception &error) {
            // The ports can still be chosen; they are read below.
            Console::writeLine(QStringLiteral("ServicePortsScreen: running services could not be checked: ") +
                               exceptionText(error));
        }
        if (!stillWanted())
            co_return std::nullopt;
        if (opening.servicesRunning)
            co_return opening;
        // The message comes before the ports are shown, since this read failed before any port was
        // known.
        if (unusable) {
            // public.toml is read again once the operator has closed this,
            // so a fix made meanwhile counts.
            co_await questions->tellUnusableConfiguration(*unusable);
            if (!stillWanted())
                co_return std::nullopt;
            told = unusable;
        }
    }

    std::optional<QString> unusable;
    // Second read, also run with an empty folder, where it yields the defaults.
    const QMap<QString, int> filePorts = readPublicTomlPorts(repo, basedCmd, unusable);
    opening.databasePort = filePorts.value(QStringLiteral("postgresPort"));
    opening.dataPort = filePorts.value(QStringLiteral("uplinkPort"));
    // The ports are shown before any message, so the dialog appears over the values just read.
    questions->showPorts(opening.databasePort, opening.dataPort);
    // Comparing the optionals shows the message only when none was shown or the text differs. If
    // the file is still broken with the same text, nothing is shown again. If it was fixed
    // meanwhile, `unusable` stays empty and the file's ports are shown.
    if (unusable && unusable != told) {
        co_await questions->tellUnusableConfiguration(*unusable);
        if (!stillWanted())
            co_return std::nullopt;
    }

    // Without secure storage, the file's or the default ports stand.
    if (storage) {
        // A failed or empty load is ignored, and the ports already shown stay.
        const ResState<AppPortConfigModel> stored = co_await storage->loadAppPortConfig();
        if (!stillWanted())
            co_return std::nullopt;
        // Stored ports win over public.toml and the defaults.
        if (stored.isSuccess() && stored.data()) {
            // value_or keeps each port on its own; a stored record with only postgresPort keeps
            // the file's data port.
            opening.databasePort = stored.data()->postgresPort.value_or(opening.databasePort);
            opening.dataPort = stored.data()->uplinkPort.value_or(opening.dataPort);
            questions->showPorts(opening.databasePort, opening.dataPort);
        }
    }
    co_return opening;
}

// --- Port checks ---------------------------------------------------------------------

std::optional<PortCheckStatus> ServicePortsFlow::verdictWithoutTool(const QString &text) const
{
    // The text is judged before the tool is looked for, so a bad entry gets its own message even
    // when the tool is missing. Returning nothing means the text is a port in range and the tool
    // exists, so check() is due.
    const std::optional<qint64> number = parseWholeNumber(text);
    if (!number)
        return PortCheckStatus{std::nullopt, QStringLiteral("Enter a valid number"), false};
    if (!isPortInRange(*number))
        return PortCheckStatus{false, QStringLiteral("Invalid port (1-65535)"), false};
    if (!isToolAvailable())
        return PortCheckStatus{std::nullopt, kMissingToolMessage, false};
    return std::nullopt;
}

QCoro::Task<std::optional<PortCheckStatus>> ServicePortsFlow::check(ServicePort service, int port)
{
    const QPointer<ServicePortsFlow> self(this);
    const BusCliRepo repo(m_bindings);
    const QString basedCmd = this->basedCmd();
    // Database maps to the postgres service and Data to mosquitto.
    const QString serviceName = service == ServicePort::Database ? Stack::postgres : Stack::mosquitto;
    PortCheckStatus result;
    try {
        bool serviceRunning = false;
        // With no folder the service counts as not running, and the port itself is tested.
        if (!basedCmd.isEmpty())
            serviceRunning = co_await repo.isServiceRunning(serviceName, basedCmd);
        if (serviceRunning) {
            // The service holds its own port: the port is not tested and counts as usable.
            result = {true, QStringLiteral("Service already running"), false};
        } else {
            // The local test needs only the port number, not the tool folder.
            const LocalPortCheck checked = co_await repo.checkLocalPort(port);
            // Beneath the text, who holds the port when the system tells.
            const QString inUse =
                QStringLiteral("Port is in use") + (checked.holder ? QLatin1Char('\n') + *checked.holder : QString());
            // A free port gets a true verdict with no message, so its status line is empty. A
            // taken port gets a false verdict with inUse set, e.g. "Port is in use" followed by
            // the holder on a second line.
            result =
                checked.free ? PortCheckStatus{true, std::nullopt, false} : PortCheckStatus{false, inUse, false, true};
        }
    } catch (const std::exception &error) {
        // An exception from either query becomes no verdict, shown in warning tone with the
        // exception's text.
        result = {std::nullopt, QStringLiteral("Check failed: ") + exceptionText(error), false};
    }
    // The result is computed anyway but is dropped when the operator has left.
    if (!self || !self->isStillWanted())
        co_return std::nullopt;
    co_return result;
}

// --- Submitting ----------------------------------------------------------------------

std::optional<QString> ServicePortsFlow::conflict(const QString &databaseText, const QString &dataText)
{
    // The parsed numbers are compared, not the texts. When either text does not parse there is no
    // conflict, and verdictWithoutTool reports that field instead.
    const std::optional<qint64> databaseNumber = parseWholeNumber(databaseText);
    const std::optional<qint64> dataNumber = parseWholeNumber(dataText);
    if (databaseNumber && dataNumber && *databaseNumber == *dataNumber)
        return QStringLiteral("PostgreSQL and Data ports must differ");
    return std::nullopt;
}

QCoro::Task<std::optional<ServicePortsSubmitOutcome>> ServicePortsFlow::submit(int databasePort, int dataPort)
{
    using Kind = ServicePortsSubmitOutcome::Kind;
    const QPointer<ServicePortsFlow> self(this);
    const auto stillWanted = [&self] { return self && self->isStillWanted(); };
    ServicePortsQuestions *const questions = m_questions;
    const BusCliRepo repo(m_bindings);
    SecureStorage *storage = m_bindings.secureStorage;
    const QString basedCmd = this->basedCmd();

    // The store is written first because the tool's configuration is written from the store below;
    // reversing the two would write the old ports.
    if (storage) {
        const ResState<AppPortConfigModel> stored = co_await storage->loadAppPortConfig();
        if (!stillWanted())
            co_return std::nullopt;
        std::optional<QString> keptDns;
        std::optional<int> keptDownlink;
        // The DNS and the downlink port are carried over, so submit changes only the two ports. A
        // failed or empty load falls back to kDefaultDns and Stack::defaultCorePort.
        if (stored.isSuccess() && stored.data()) {
            keptDns = stored.data()->dns;
            keptDownlink = stored.data()->downlinkPort;
        }
        AppPortConfigModel chosen;
        chosen.dns = keptDns.value_or(kDefaultDns);
        chosen.uplinkPort = dataPort;
        chosen.downlinkPort = keptDownlink.value_or(Stack::defaultCorePort);
        chosen.postgresPort = databasePort;
        const ResState<QVariantMap> saved = co_await storage->saveAppPortConfig(chosen);
        if (!stillWanted())
            co_return std::nullopt;
        // Writing the tool's configuration from the store would write the old ports.
        if (saved.isFailed()) {
            // The store's own error text is used when it gives one, otherwise a generic message.
            const QString text =
                saved.error() ? saved.error()->message : QStringLiteral("The ports could not be stored.");
            co_return ServicePortsSubmitOutcome{Kind::Failed, text};
        }
    }
    // The tool is checked only after storing, so the chosen ports stay stored even when the tool
    // is missing.
    if (!isToolAvailable())
        co_return ServicePortsSubmitOutcome{Kind::Failed, kMissingToolFolderMessage};

    std::optional<QString> failure;
    RunningServices running;
    try {
        // An exception here or in findRunningServices is kept as the failure instead of being
        // thrown out of submit().
        co_await repo.applyConfiguredServicePortsFromStorage();
        // Once the operator has left nobody could answer the stop question.
        if (!stillWanted())
            co_return std::nullopt;
        if (!basedCmd.isEmpty())
            running = co_await findRunningServices(repo, basedCmd);
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    // The catch path skips the check inside the try, so the screen is checked again here.
    if (!stillWanted())
        co_return std::nullopt;
    // After a failure the stop question is skipped and the failure is returned.
    if (!failure && running.any()) {
        const bool stop = co_await questions->askToStopServices();
        if (!stillWanted())
            co_return std::nullopt;
        // Declining leaves the services running, and the outcome is still Applied.
        if (stop) {
            try {
                co_await stopServices(repo, basedCmd, running);
            } catch (const std::exception &error) {
                // A failed stop turns the outcome into Failed with the stop's error text.
                failure = exceptionText(error);
            }
            if (!stillWanted())
                co_return std::nullopt;
        }
    }
    if (failure)
        co_return ServicePortsSubmitOutcome{Kind::Failed, *failure};
    co_return ServicePortsSubmitOutcome{Kind::Applied, {}};
}
