/*
 * Chooses the first route at start-up. It checks the program-wide objects and reads the port
 * configuration. It then finds a valid installation folder, points the CLI and core records at it
 * and saves both. Next it checks the bus service, which only logs on failure, and finally routes
 * on whether ports are configured, whether the supporting services run and the core's status. Any
 * exception that reaches the outer handler routes to the settings screen without a message.
 */
#include "home/logic/boot/BootRouting.h"

#include "common/AppException.h"
#include "common/Console.h"
#include "common/InstallationPathStorage.h"
#include "common/SecureStorage.h"
#include "home/data/bus_cli/BusCliRepo.h"
#include "home/data/bus_cli/PublicTomlServiceConfig.h"
#include "home/data/bus_cli/StackConstants.h"
#include "common/models/AppInfor.h"

namespace {

const QString kSetting = QStringLiteral("/setting");

// Both records point at `folder` and its tool folder.
void applyInstallationDirectory(AppInfor &appInfor, const QString &folder, PathStyle pathStyle)
{
    // A throw here reaches the outer catch, which routes to "/setting".
    if (!appInfor.cliInfor || !appInfor.coreInfor)
        throw TextFailure(QStringLiteral("the CLI and core records are not loaded"));
    // The command base is the folder joined with the stack's tool folder name in the given path
    // style.
    const QString basedCmd = joinPath(folder, Stack::toolFolderName, pathStyle);
    appInfor.cliInfor->installationDir = folder;
    appInfor.cliInfor->basedCmd = basedCmd;
    appInfor.coreInfor->installationDir = folder;
    appInfor.coreInfor->basedCmd = basedCmd;
}

} // namespace

QCoro::Task<BootDecision> decideFirstScreen(AppBindings bindings, PathStyle pathStyle)
{
    const BusCliRepo repo(bindings, pathStyle);
    std::optional<BootDecision> decision;
    try {
        if (!bindings.appInfor || !bindings.secureStorage || !bindings.platform)
            throw TextFailure(QStringLiteral("the program-wide objects are not installed"));
        AppInfor &appInfor = *bindings.appInfor;          // program-wide
        SecureStorage &storage = *bindings.secureStorage; // program-wide

        const ResState<AppPortConfigModel> ports = co_await storage.loadAppPortConfig();
        // Ports count as configured only when the load succeeded, returned data and that data has
        // a downlink port.
        const bool portsConfigured = ports.isSuccess() && ports.data() && ports.data()->downlinkPort.has_value();

        std::optional<QString> recordedFolder;
        // The recorded CLI folder is passed to the lookup as a candidate.
        if (appInfor.cliInfor)
            recordedFolder = appInfor.cliInfor->installationDir;
        const std::optional<QString> folder =
            InstallationPathStorage::loadValidDirectory(*bindings.platform, recordedFolder, pathStyle);
        Console::writeLine(QStringLiteral("savedInstallPath: ") + folder.value_or(QStringLiteral("null")));
        // With no valid folder, the setting screen opens with no message.
        if (!folder)
            co_return BootDecision{kSetting, std::nullopt};

        applyInstallationDirectory(appInfor, *folder, pathStyle);
        co_await storage.saveTamsoCli(*appInfor.cliInfor);
        co_await storage.saveTamsoCore(*appInfor.coreInfor);
        const QString basedCmd = appInfor.cliInfor->basedCmd;

        // A bus service failure is logged and boot goes on. A thrown error gives a non-null string
        // even when its text is empty.
        QString busFailure;
        try {
            co_await repo.ensureTamsoBusServiceHealthy(basedCmd);
        } catch (const std::exception &error) {
            busFailure = exceptionText(error);
        }
        if (!busFailure.isNull())
            Console::writeLine(QStringLiteral("ensureTamsoBusServiceHealthy on boot failed: ") + busFailure);

        const bool servicesRunning = co_await repo.arePostgresAndMosquittoRunning(basedCmd);
        // Without ports: stopped services go to "/installation_prepare". Running services get
        // ports seeded from the TOML and go to "/dns_port", or to "/setting" with the user message
        // when the TOML is ill-defined. With ports, the core's status decides between "/home"
        // (running) and "/dns_port".
        if (!portsConfigured) {
            if (!servicesRunning)
                co_return BootDecision{QStringLiteral("/installation_prepare"), std::nullopt};
            std::optional<QString> illDefined;
            try {
                co_await repo.seedAppPortConfigFromToml(basedCmd);
            } catch (const PublicTomlIllDefinedException &error) {
                illDefined = error.userMessage();
            }
            if (illDefined)
                co_return BootDecision{kSetting, illDefined};
            co_return BootDecision{QStringLiteral("/dns_port"), std::nullopt};
        }
        const QString coreStatus = co_await repo.checkServiceStatus(Stack::tamsoCore, basedCmd);
        decision = BootDecision{coreStatus == Stack::running ? QStringLiteral("/home") : QStringLiteral("/dns_port"),
                                std::nullopt};
    } catch (const std::exception &error) {
        Console::writeLine(QStringLiteral("Boot routing failed: ") + exceptionText(error));
        decision = BootDecision{kSetting, std::nullopt};
    }
    // Every path that reaches this line has set `decision`, either at the end of the try block or
    // in the catch.
    co_return *decision;
}
