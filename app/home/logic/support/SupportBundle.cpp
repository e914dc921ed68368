/*
 * Gathers the support bundle: seven named texts, each with a one-line description, with their
 * secrets hidden. gatherSupportBundle first awaits the stored records and the service statuses. It
 * then reads the application log, the operation log and public.toml on a background thread.
 * Secrets are hidden in two passes that share one FoundSecrets. The first pass works on each text
 * by place: URL user info, values beside secret names, and token forms. The second pass removes
 * from every text each value found anywhere. A missing storage, settings, logger or tool command
 * leaves a text empty or replaced by a note rather than failing.
 */
#include "home/logic/support/SupportBundle.h"

#include "common/AppLog.h"
#include "common/AppLogger.h"
#include "common/AppSettings.h"
#include "common/BackgroundWork.h"
#include "common/ProgramVersion.h"
#include "common/SecureStorage.h"
#include "common/UrlUserInfoMask.h"
#include "home/data/bus_cli/BusCliRepo.h"
#include "home/data/bus_cli/StackConstants.h"
#include "home/data/bus_cli/StoredServicePorts.h"
#include "common/models/AppInfor.h"
#include "home/logic/bus_cli/DashboardStatusPoll.h"
#include "home/logic/log/OperationLogView.h"
#include "home/logic/support/PublicTomlRedaction.h"
#include "home/logic/support/SecretRedaction.h"

#include <QBuffer>
#include <QFile>

namespace {

using Json = nlohmann::ordered_json;
using SecretRedaction::FoundSecrets;

// The stored records' file name. It is also the place named in every secret found in the records.
const QString kRecordsName = QStringLiteral("records.json");

// The storage keys read, in this order. ordered_json keeps insertion order, so records.json lists
// them in the same order.
const QStringList &storedKeys()
{
    static const QStringList keys{
        QLatin1String(SecureStorage::kUserInfor),   QLatin1String(SecureStorage::kTamsoCli),
        QLatin1String(SecureStorage::kTamsoCore),   QLatin1String(SecureStorage::kAppPortConfig),
        QLatin1String(SecureStorage::kDnsPortConfig), QLatin1String(SecureStorage::kFleetBrokerCredentials),
        QLatin1String(SecureStorage::kPhoneNumber), QLatin1String(SecureStorage::kPassword),
        QLatin1String(SecureStorage::kAccessToken), QLatin1String(SecureStorage::kRefreshToken),
        QLatin1String(SecureStorage::kKepwareLastImport),
    };
    return keys;
}

// One stored value as the bundle shows it: a secret-named one hidden whole,
// whatever it holds, a record with its secrets hidden, any other text as it is.
Json shownStoredValue(const QString &key, const QString &value, FoundSecrets &secrets)
{
    // The value is parsed with exceptions off; plain text comes back discarded.
    const Json parsed = Json::parse(value.toStdString(), nullptr, false);
    // When the key itself is secret-named, the raw text is recorded. If the text parses, its
    // leaves are recorded too, so a value stored as the JSON string "\"abcd1234\"" is searched for
    // both with and without its quotes.
    if (SecretRedaction::isSecretName(key)) {
        const QString name = key + QStringLiteral(" (") + kRecordsName + QLatin1Char(')');
        secrets.add(name, value);
        if (!parsed.is_discarded())
            secrets.addJson(name, parsed);
        return SecretRedaction::hidden.toStdString();
    }
    // A structured record is shown with its secret members hidden. A JSON scalar, or plain text,
    // is shown as its raw text in a string.
    if (!parsed.is_discarded() && parsed.is_structured())
        return SecretRedaction::redactedJson(parsed, kRecordsName, secrets);
    return value.toStdString();
}

QCoro::Task<QByteArray> storedRecordsJson(SecureStorage *storage, FoundSecrets *secrets)
{
    Json records = Json::object();
    // Keys are read one at a time. A failed read shows "unreadable:" with the error's message, and
    // the loop goes on. A key with no stored value, or a read with no data, is left out.
    for (const QString &key : storedKeys()) {
        QCoro::Task<ResState<SecureStorage::TextMap>> peeking = storage->peekData(key);
        const ResState<SecureStorage::TextMap> read = co_await std::move(peeking);
        if (read.isFailed()) {
            records[key.toStdString()] = (QStringLiteral("unreadable: ") +
                                          (read.error() ? read.error()->message : QString())).toStdString();
            continue;
        }
        const std::optional<QString> value = read.data() ? read.data()->value(key) : std::nullopt;
        if (value)
            records[key.toStdString()] = shownStoredValue(key, *value, *secrets);
    }
    // The records are indented by two spaces and end with a newline.
    co_return QByteArray::fromStdString(records.dump(2)) + '\n';
}

QString switchText(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// Each setting in force becomes a "key = value" line. Secret-named keys are recorded under
// "(settings.txt)" and shown as the marker. Other values, hosts and URLs included, pass through as
// they are and are masked by the later passes.
QByteArray settingsText(const AppSettings &settings, FoundSecrets &secrets)
{
    const QList<std::pair<const char *, QString>> inForce{
        {AppSettings::kLocalSignInUserName, settings.localSignInUserName()},
        {AppSettings::kLocalSignInPassword, settings.localSignInPassword()},
        {AppSettings::kUninstallConfirmPassword, settings.uninstallConfirmPassword()},
        {AppSettings::kFallbackPhoneNumber, settings.fallbackPhoneNumber()},
        {AppSettings::kFallbackPassword, settings.fallbackPassword()},
        {AppSettings::kInternetProbeHost, settings.internetProbeHost()},
        {AppSettings::kDefaultAppHost, settings.defaultAppHost()},
        {AppSettings::kDefaultDatabasePassword, settings.defaultDatabasePassword()},
        {AppSettings::kDefaultUpdateAccessToken, settings.defaultUpdateAccessToken()},
        {AppSettings::kReleaseRepositoryBaseUrl, settings.releaseRepositoryBaseUrl()},
        {AppSettings::kCoreServiceRequestTimeoutMs, QString::number(settings.coreServiceRequestTimeoutMs())},
        {AppSettings::kPackageDownloadStallTimeoutMs, QString::number(settings.packageDownloadStallTimeoutMs())},
        {AppSettings::kHomeStatusPollIntervalMs, QString::number(settings.homeStatusPollIntervalMs())},
        {AppSettings::kOperationLogLines, QString::number(settings.operationLogLines())},
        {AppSettings::kStaleLockAgeSeconds, QString::number(settings.staleLockAgeSeconds())},
        {AppSettings::kNotifyServiceStops, switchText(settings.notifyServiceStops())},
        {AppSettings::kPreviewSpreadsheetImport, switchText(settings.previewSpreadsheetImport())},
        {AppSettings::kFleetReportingEnabled, switchText(settings.fleetReportingEnabled())},
        {AppSettings::kFleetBrokerAddress, settings.fleetBrokerAddress()},
        {AppSettings::kFleetSiteName, settings.fleetSiteName()},
        {AppSettings::kFleetTopicPrefix, settings.fleetTopicPrefix()},
        {AppSettings::kFleetCaFile, settings.fleetCaFile()},
    };
    QString text;
    for (const auto &[key, value] : inForce) {
        const QString name = QLatin1String(key);
        QString shown = value;
        if (SecretRedaction::isSecretName(name)) {
            secrets.add(name + QStringLiteral(" (settings.txt)"), value);
            shown = SecretRedaction::hidden;
        }
        text += name + QStringLiteral(" = ") + shown + QLatin1Char('\n');
    }
    return text.toUtf8();
}

QByteArray versionsText(const AppBindings &bindings)
{
    // A missing AppInfor, tool record or core record, and an empty version, all show "unknown".
    const AppInfor *records = bindings.appInfor;
    const auto shown = [](const QString &version) {
        return version.isEmpty() ? QStringLiteral("unknown") : version;
    };
    QString text = QStringLiteral("Program: ") + shown(productVersionText(bindings.platform)) + QLatin1Char('\n');
    text += QStringLiteral("Tool: ") +
            shown(records && records->cliInfor ? records->cliInfor->version : QString()) + QLatin1Char('\n');
    text += QStringLiteral("Core service: ") +
            shown(records && records->coreInfor ? records->coreInfor->version : QString()) + QLatin1Char('\n');
    return text.toUtf8();
}

// Each service's status as the tool tells it now and its stored port.
QCoro::Task<QByteArray> servicesText(AppBindings bindings, QString basedCmd)
{
    // Ports come from the stored port config. Without storage, or when the load fails, every
    // service shows "-" for its port.
    QMap<QString, int> ports;
    if (bindings.secureStorage) {
        QCoro::Task<ResState<AppPortConfigModel>> loading = bindings.secureStorage->loadAppPortConfig();
        const ResState<AppPortConfigModel> stored = co_await std::move(loading);
        if (stored.isSuccess() && stored.data())
            ports = storedServicePorts(*stored.data());
    }
    const BusCliRepo tool(bindings);
    QString text;
    for (const QString &service : DashboardStatusPoll::services) {
        QString status = Stack::unknownStatus;
        // Without a tool command, no tool is asked and the status stays Stack::unknownStatus.
        // Otherwise each service is asked in turn, one await after another.
        if (!basedCmd.trimmed().isEmpty()) {
            QCoro::Task<QString> asking = tool.checkServiceStatus(service, basedCmd);
            status = co_await std::move(asking);
        }
        const QString port = ports.contains(service) ? QString::number(ports.value(service)) : QStringLiteral("-");
        text += QStringLiteral("%1: %2, port %3\n").arg(service, status, port);
    }
    co_return text.toUtf8();
}

// The files the bundle copies, read off the window's thread.
struct CopiedFiles
{
    QByteArray applicationLog;
    QByteArray operationLog;
    // Left empty when no tool command is known; that is different from a file that cannot be read,
    // which gives a reason text.
    std::optional<QByteArray> publicToml; // nothing: no tool folder known
};

// A file that cannot be opened is replaced by a line giving its path and the error, so the bundle
// still carries the entry.
QByteArray fileOrReason(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return (QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString()).toUtf8();
    return file.readAll();
}

// Runs on the background thread. The operation log is written into an in-memory buffer. If
// writeOperationLog throws, the message is added after whatever was already written.
CopiedFiles copyFiles(const std::optional<QString> &applicationLogPath, const OperationLogSource &operationLog,
                      const std::optional<QString> &publicTomlPath)
{
    CopiedFiles copied;
    copied.applicationLog = applicationLogPath ? fileOrReason(*applicationLogPath)
                                               : QByteArrayLiteral("The application log file is not open.\n");
    QBuffer buffer(&copied.operationLog);
    buffer.open(QIODevice::WriteOnly);
    try {
        writeOperationLog(operationLog, buffer);
    } catch (const std::exception &failure) {
        buffer.write(QByteArray("\n") + failure.what() + '\n');
    }
    if (publicTomlPath)
        copied.publicToml = fileOrReason(*publicTomlPath);
    return copied;
}

} // namespace

QCoro::Task<SupportBundleContents> gatherSupportBundle(AppBindings bindings)
{
    FoundSecrets secrets;
    // This is empty when there is no AppInfor or tool record. In that case services are not asked
    // and public.toml is not read.
    const QString basedCmd =
        bindings.appInfor && bindings.appInfor->cliInfor ? bindings.appInfor->cliInfor->basedCmd : QString();

    // Without storage, records.json is an empty object.
    QByteArray records = QByteArrayLiteral("{}\n");
    if (bindings.secureStorage) {
        QCoro::Task<QByteArray> reading = storedRecordsJson(bindings.secureStorage, &secrets);
        records = co_await std::move(reading);
    }
    // Without settings, settings.txt is empty.
    const QByteArray settings = bindings.settings ? settingsText(*bindings.settings, secrets) : QByteArray();
    QCoro::Task<QByteArray> asking = servicesText(bindings, basedCmd);
    const QByteArray services = co_await std::move(asking);

    const std::optional<QString> applicationLogPath =
        bindings.appLogger ? bindings.appLogger->logFilePath() : std::nullopt;
    OperationLogSource operationLog =
        bindings.appLog ? OperationLogSource::of(*bindings.appLog) : OperationLogSource();
    const std::optional<QString> publicTomlPath =
        basedCmd.trimmed().isEmpty() ? std::nullopt : std::optional(BusCliRepo(bindings).publicTomlPath(basedCmd));
    QCoro::Task<CopiedFiles> copying =
        runInBackground([applicationLogPath, operationLog = std::move(operationLog), publicTomlPath] {
            return copyFiles(applicationLogPath, operationLog, publicTomlPath);
        });
    const CopiedFiles copied = co_await std::move(copying);

    // Without a path, a note stands in for public.toml. Otherwise the file is hidden by key here,
    // after the copy has been awaited.
    QString publicToml = QStringLiteral("No tool folder is known.\n");
    if (copied.publicToml)
        publicToml = redactedPublicToml(*copied.publicToml, secrets);

    struct BundleText
    {
        QString name;
        QString text;
        QString description;
    };
    // The files and their descriptions come out in this order.
    QList<BundleText> texts{
        {QStringLiteral("versions.txt"), QString::fromUtf8(versionsText(bindings)),
         QStringLiteral("program, tool and core service versions")},
        {QStringLiteral("services.txt"), QString::fromUtf8(services), QStringLiteral("each service's status and port")},
        {QStringLiteral("public.toml"), publicToml, QStringLiteral("the stack's configuration")},
        {QStringLiteral("settings.txt"), QString::fromUtf8(settings), QStringLiteral("the program's settings in force")},
        {kRecordsName, QString::fromUtf8(records), QStringLiteral("the stored records")},
        {QLatin1String(AppLogger::kLogFileName), QString::fromUtf8(copied.applicationLog),
         QStringLiteral("the application log")},
        {QStringLiteral("operations.log"), QString::fromUtf8(copied.operationLog), QStringLiteral("the operation log")},
    };
    // Every text loses what is secret by its place first (a URL's password,
    // a value beside a secret's name, a token's form), and then, once every
    // text has been read, every secret value found anywhere.
    for (BundleText &entry : texts) {
        // Passwords taken out of URLs are recorded as well, so the second pass removes them from
        // every other text.
        QStringList urlPasswords;
        entry.text = maskUrlUserInfo(entry.text, urlPasswords);
        for (const QString &password : std::as_const(urlPasswords))
            secrets.add(QStringLiteral("a URL's password (") + entry.name + QLatin1Char(')'), password);
        // The entry's own name is the place named in the secrets it yields.
        entry.text = SecretRedaction::withoutSecretsByName(entry.text, entry.name, secrets);
        entry.text = SecretRedaction::withoutTokensByForm(entry.text);
    }
    SupportBundleContents contents;
    // Every text has been through the first pass, so values found in a later text, records.json
    // say, are also removed from the logs read before it.
    for (const BundleText &entry : std::as_const(texts)) {
        contents.files.append(
            {entry.name, SecretRedaction::withoutSecretValues(entry.text, secrets.values()).toUtf8()});
        contents.descriptions.append(entry.name + QStringLiteral(": ") + entry.description);
    }
    // Names whose values were too short to search for are handed on with the contents, since those
    // values may still appear in other texts.
    contents.tooShortToSearch = secrets.tooShortToSearch();
    co_return contents;
}
