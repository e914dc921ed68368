// BusCliRepo: the stack's port and address configuration, kept both in the
// tool (through "modify" commands) and in the stored port configuration, and
// the default records written after a sign-out or an uninstall.
#include "home/data/bus_cli/BusCliRepo.h"

#include "common/AppException.h"
#include "common/AppSettings.h"
#include "common/SecureStorage.h"
#include "common/records/AppPortConfigModel.h"
#include "home/data/bus_cli/StackConstants.h"
#include "common/models/AppInfor.h"
#include "common/models/DefaultAppInfo.h"
#include "platform/PlatformServices.h"

#include <QList>

#include <optional>
#include <stdexcept>

using namespace Stack;

CommandLine BusCliRepo::modifyCommand(const QString &basedCmd, const QString &service, const QString &field) const
{
    // Builds "<tool> modify --name <service> --field <field> --value" with the value left off;
    // each caller appends it with arg or quotedArg.
    CommandLine command = tool(basedCmd);
    command.arg(QStringLiteral("modify"))
        .arg(QStringLiteral("--name"))
        .arg(service)
        .arg(QStringLiteral("--field"))
        .arg(field)
        .arg(QStringLiteral("--value"));
    return command;
}

QList<CommandLine> BusCliRepo::databaseAndBrokerPortCommands(const QString &basedCmd, int databasePort, int brokerPort,
                                                             int coreMqttPort) const
{
    // Five commands in a fixed order. The database port goes to the postgres, mosquitto and core
    // services, then comes the broker's own port, then the core's MQTT port, which may differ from
    // the broker port.
    return {
        modifyCommand(basedCmd, postgres, QStringLiteral("dbport")).arg(databasePort),
        modifyCommand(basedCmd, mosquitto, QStringLiteral("dbport")).arg(databasePort),
        modifyCommand(basedCmd, tamsoCore, QStringLiteral("dbport")).arg(databasePort),
        modifyCommand(basedCmd, mosquitto, QStringLiteral("port")).arg(brokerPort),
        modifyCommand(basedCmd, tamsoCore, QStringLiteral("mqtt_port")).arg(coreMqttPort),
    };
}

QCoro::Task<AppPortConfigModel> BusCliRepo::seedAppPortConfigFromToml(QString basedCmd) const
{
    const BusCliRepo self = *this;
    // An unusable public.toml ends the seed here, before anything is stored or run.
    const PublicTomlServiceConfig config = self.readPublicTomlServiceConfig(basedCmd);

    // Only dns and the three ports are filled; the record's other fields are left
    // default-constructed.
    AppPortConfigModel seeded;
    seeded.dns = config.dnsHost;
    seeded.uplinkPort = config.mosquittoPort;
    seeded.downlinkPort = config.corePort;
    seeded.postgresPort = config.postgresPort;
    // The seeded record is saved before any tool command runs, so it stays stored even if every
    // command later fails. Without storage it is only returned.
    if (self.m_bindings.secureStorage)
        co_await self.m_bindings.secureStorage->saveAppPortConfig(seeded);

    // The core's mqtt_port takes the file's mqttPort, while the broker's port takes mosquittoPort.
    QList<CommandLine> commands =
        self.databaseAndBrokerPortCommands(basedCmd, config.postgresPort, config.mosquittoPort, config.mqttPort);
    commands << self.modifyCommand(basedCmd, tamsoCore, QStringLiteral("mqtt_mask_port")).arg(config.mqttMaskPort)
             << self.modifyCommand(basedCmd, tamsoCore, QStringLiteral("port")).arg(config.corePort);
    // The stored configuration stands even when the tool refuses a change.
    std::optional<QString> failure;
    // excuteCLICmd throws on the first failing command, so the remaining commands are not run. The
    // failure is logged and the seed is still returned.
    try {
        for (const CommandLine &command : commands)
            co_await self.excuteCLICmd(command);
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (failure)
        self.log(QStringLiteral("seedAppPortConfigFromToml apply failed: %1\n").arg(*failure));
    co_return seeded;
}

QCoro::Task<bool> BusCliRepo::trySkipServicePortsWhenRunning(QString basedCmd) const
{
    const BusCliRepo self = *this;
    // Returns false without touching anything when arePostgresAndMosquittoRunning answers false.
    // Otherwise seeding runs, and an unusable public.toml propagates as its exception.
    const bool running = co_await self.arePostgresAndMosquittoRunning(basedCmd);
    if (!running)
        co_return false;
    co_await self.seedAppPortConfigFromToml(basedCmd);
    co_return true;
}

QCoro::Task<> BusCliRepo::applyConfiguredServicePortsFromStorage() const
{
    const BusCliRepo self = *this;
    // Each missing piece ends the call quietly: no storage, a failed or empty load, no CLI info,
    // or an empty base command.
    if (!self.m_bindings.secureStorage)
        co_return;
    const ResState<AppPortConfigModel> loaded = co_await self.m_bindings.secureStorage->loadAppPortConfig();
    if (!loaded.isSuccess() || !loaded.data())
        co_return;
    if (!self.m_bindings.appInfor || !self.m_bindings.appInfor->cliInfor)
        co_return;
    const QString basedCmd = self.m_bindings.appInfor->cliInfor->basedCmd;
    if (basedCmd.isEmpty())
        co_return;
    const AppPortConfigModel configuration = *loaded.data();
    co_await self._writeServicePortConfiguration(basedCmd, configuration);
}

QCoro::Task<> BusCliRepo::_writeServicePortConfiguration(QString basedCmd, AppPortConfigModel configuration) const
{
    const BusCliRepo self = *this;
    const QMap<QString, int> filePorts = self.readPortsFromPublicTomlOrDefaults(basedCmd);
    const int fileDatabasePort = filePorts.value(QStringLiteral("postgresPort"));
    const int fileBrokerPort = filePorts.value(QStringLiteral("uplinkPort"));
    const int fileCorePort = filePorts.value(QStringLiteral("downlinkPort"));

    // Stored ports win over the file's, and the file's win over the built-in defaults: a stored
    // postgresPort of 5433 is used even if public.toml says 5432.
    const int databasePort = configuration.postgresPort.value_or(fileDatabasePort);
    const int brokerPort = configuration.uplinkPort.value_or(fileBrokerPort);
    const QList<CommandLine> portCommands =
        self.databaseAndBrokerPortCommands(basedCmd, databasePort, brokerPort, brokerPort);
    // A failure in any port command throws here, before the core port is chosen or anything is
    // saved.
    for (const CommandLine &command : portCommands)
        co_await self.excuteCLICmd(command);

    // A core service that was never set up gets a port that is free now.
    int corePort = 0;
    const QString coreStatus = co_await self.checkServiceStatus(tamsoCore, basedCmd);
    // An uninitialized core gets the default core port when checkLocalUpDownlink reports it free,
    // and otherwise the first free port the search finds. A core that is already set up keeps its
    // stored or file port.
    if (coreStatus == uninitialized) {
        const bool defaultPortFree = co_await self.checkLocalUpDownlink(defaultCorePort);
        if (defaultPortFree)
            corePort = defaultCorePort;
        else
            corePort = co_await self._findFirstFreePortFrom();
    } else {
        corePort = configuration.downlinkPort.value_or(fileCorePort);
    }
    const CommandLine corePortCommand = self.modifyCommand(basedCmd, tamsoCore, QStringLiteral("port")).arg(corePort);
    co_await self.excuteCLICmd(corePortCommand);

    // Only the core port is replaced in the saved record, so storage reflects the port actually
    // written to the tool.
    const AppPortConfigModel written = configuration.copyWith({.downlinkPort = corePort});
    if (self.m_bindings.secureStorage)
        co_await self.m_bindings.secureStorage->saveAppPortConfig(written);
}

QCoro::Task<int> BusCliRepo::_findFirstFreePortFrom() const
{
    const BusCliRepo self = *this;
    // One tool command per port, strictly in order; a failed check ends the search.
    for (int port = kFreePortSearchFirst; port <= kFreePortSearchLast; ++port) {
        const bool free = co_await self.checkLocalUpDownlink(port);
        if (free)
            co_return port;
    }
    // Reached only when every port in the range checked as taken.
    throw TextFailure(QStringLiteral("No free TCP port found from %1 to %2")
                          .arg(QString::number(kFreePortSearchFirst), QString::number(kFreePortSearchLast)));
}

QCoro::Task<> BusCliRepo::applyTamsoCoreDnsAndMaskPort(QString basedCmd, int maskPort, QString dns) const
{
    const BusCliRepo self = *this;
    // The address is one argument exactly as given; its quotes exist only in the logged text.
    const QList<CommandLine> commands{
        self.modifyCommand(basedCmd, tamsoCore, QStringLiteral("server_name")).quotedArg(dns),
        self.modifyCommand(basedCmd, tamsoCore, QStringLiteral("ota_url")).quotedArg(dns),
        self.modifyCommand(basedCmd, tamsoCore, QStringLiteral("app_url")).quotedArg(dns),
        self.modifyCommand(basedCmd, tamsoCore, QStringLiteral("mqtt_mask_port")).arg(maskPort),
    };
    for (const CommandLine &command : commands)
        co_await self.excuteCLICmd(command);
}

QCoro::Task<DefaultAppInfo> BusCliRepo::initializeDefaultAppInfo() const
{
    const BusCliRepo self = *this;
    QString cacheFolder;
    try {
        if (!self.m_bindings.platform || !self.m_bindings.platform->knownFolders)
            throw std::runtime_error("no known-folders service");
        cacheFolder = QString::fromStdString(self.m_bindings.platform->knownFolders->applicationCacheFolder());
    } catch (const std::exception &error) {
        // Failing to get the cache folder, including a missing platform or known-folders service,
        // is handed to logAndFail with the error text.
        self.logAndFail(QStringLiteral("Failed to initialize default app info: %1").arg(exceptionText(error)));
    }

    const AppSettings fallbackSettings;
    // Without bound settings, a default-constructed AppSettings supplies the password, host and
    // token. It lives until the function returns, which is after the last use of the reference.
    const AppSettings &settings = self.m_bindings.settings ? *self.m_bindings.settings : fallbackSettings;

    DefaultAppInfo info;

    TamsoCliModel &cli = info.cliInfor;
    cli.isInit = false;
    cli.autoEnable = true;
    // The tool and the core both get the application cache folder as their installation folder,
    // and both start not initialized with auto-enable on.
    cli.installationDir = cacheFolder;

    TamsoCoreModel &core = info.coreInfor;
    core.isInit = false;
    core.autoEnable = true;
    core.installationDir = cacheFolder;
    core.dbUsername = QStringLiteral("tamsotech");
    core.dbName = QStringLiteral("tamsotech");
    core.dbPassword = settings.defaultDatabasePassword();
    core.dbHost = QStringLiteral("127.0.0.1");
    core.dbPort = defaultDatabasePort;
    core.mqttPort = defaultBrokerPort;
    core.maskMqttPort = 2121;
    const QString appHost = settings.defaultAppHost();
    // One configured host serves as the MQTT host, the update address and the app address.
    core.mqttHost = appHost;
    core.otaUrl = appHost;
    core.appUrl = appHost;
    core.otaAccessToken = settings.defaultUpdateAccessToken();

    UserModel &user = info.userInfor;
    user.userId = QStringLiteral("tamsotech");
    user.fullName = QStringLiteral("TamsoDozi User");
    user.birthday = 0;
    user.role = QStringLiteral("admin");
    user.avatar = QString();
    user.organization = QStringLiteral("TamsoDozi");
    user.accessToken = QStringLiteral("access_token");
    user.deviceInfor = QStringLiteral("Windows Desktop App");

    co_return info;
}
