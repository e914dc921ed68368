#pragma once

#include "bindings/AppBindings.h"
#include "common/DirectoryStatus.h"
#include "common/PathStyle.h"
#include "home/data/bus_cli/CommandLine.h"
#include "home/data/bus_cli/CoreExternalEntry.h"
#include "home/data/bus_cli/PortHolder.h"
#include "home/data/bus_cli/PublicTomlServiceConfig.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

class ProcessRunner;
struct AppPortConfigModel;
struct BusCliOptions;
struct DefaultAppInfo;

// Result map of start, re-initialisation and update operations; keys
// "success", "action", "message", "port", "error", "newBasedCmd", "hasUpdate".
using ResultMap = QVariantMap;

// Everything the program does to the local stack, as command lines of the tool
// and of `sc` run one at a time through the shared runner. Progress and outcome
// go to the operation log list. Instances are cheap and hold no state besides
// the program-wide objects they were given.
class BusCliRepo
{
public:
    explicit BusCliRepo(const AppBindings &bindings, PathStyle pathStyle = nativePathStyle());

    // --- Command runner ---------------------------------------------------
    // "{basedCmd}\tamso_cli.exe" (separator of the path style) as a command to
    // which arguments are added. Fails with "CLI base command not found" when
    // `basedCmd` is empty or blank.
    CommandLine tool(const QString &basedCmd) const;
    QString toolPath(const QString &basedCmd) const;
    // Runs one command; completes on exit code 0 with empty standard error,
    // throws TextFailure("Excuted {command} catch error: {text}") otherwise.
    QCoro::Task<> excuteCLICmd(CommandLine command) const;
    static QString _cliCommandLogSummary(const QString &command);
    QCoro::Task<bool> checkWindowsServiceExists(QString name) const;
    QCoro::Task<bool> isWindowsServiceRunning() const;

    // --- Stack configuration file ------------------------------------------
    // Path text of public.toml for `basedCmd`, as read and logged.
    QString publicTomlPath(const QString &basedCmd) const;
    // Throws PublicTomlIllDefinedException.
    PublicTomlServiceConfig readPublicTomlServiceConfig(const QString &basedCmd) const;
    // {"postgresPort", "uplinkPort", "downlinkPort"}; throws like the above.
    QMap<QString, int> readPortsFromPublicToml(const QString &basedCmd) const;
    // The same three ports, with the built-in ones (5550, 2220, 12345) where
    // public.toml cannot be used or lacks one. Never throws.
    QMap<QString, int> readPortsFromPublicTomlOrDefaults(const QString &basedCmd) const;
    static std::optional<QString> dnsHostFromAppUrl(const QString &appUrl);
    // The external address and data port the core service's configuration
    // holds now; nothing when public.toml cannot be read or lacks one of them.
    // Logs nothing.
    std::optional<CoreExternalEntry> readCoreExternalEntry(const QString &basedCmd) const;

    // --- Service status and lifecycle ----------------------------------------
    QCoro::Task<QString> checkServiceStatus(QString service, QString basedCmd) const;
    QCoro::Task<bool> isServiceRunning(QString service, QString basedCmd) const;
    QCoro::Task<bool> arePostgresAndMosquittoRunning(QString basedCmd) const;
    QCoro::Task<bool> checkLocalUpDownlink(int port) const;
    // The same check, with who holds an occupied port where the system tells
    // (looked up once, for the log line and the caller).
    QCoro::Task<LocalPortCheck> checkLocalPort(int port) const;
    QCoro::Task<ResultMap> startPostgres(QString basedCmd) const;
    QCoro::Task<ResultMap> startMosquitto(QString basedCmd) const;
    QCoro::Task<ResultMap> startTamsoCore(QString basedCmd) const;
    QCoro::Task<> stopPostgres(QString basedCmd) const;
    QCoro::Task<> stopMosquitto(QString basedCmd) const;
    QCoro::Task<> stopTamsoCore(QString basedCmd) const;
    QCoro::Task<> homeScreenStartPostgres(QString basedCmd, std::function<void()> onReinitializing) const;
    QCoro::Task<> homeScreenStartMosquitto(QString basedCmd) const;
    QCoro::Task<> homeScreenStartTamsoCore(QString basedCmd) const;

    // --- Bus Windows services -------------------------------------------------
    QCoro::Task<> startServiceWithFallback(QString basedCmd) const;
    QCoro::Task<> stopServiceWithFallback(QString basedCmd) const;
    QCoro::Task<> ensureTamsoBusServiceHealthy(QString basedCmd) const;
    QCoro::Task<> startCli(QString basedCmd) const;
    QCoro::Task<> disableCli(QString basedCmd) const;
    QCoro::Task<> uninstallServiceWithFallback(QString basedCmd) const;

    // --- Service configuration ------------------------------------------------
    QCoro::Task<AppPortConfigModel> seedAppPortConfigFromToml(QString basedCmd) const;
    QCoro::Task<bool> trySkipServicePortsWhenRunning(QString basedCmd) const;
    QCoro::Task<> applyConfiguredServicePortsFromStorage() const;
    QCoro::Task<> _writeServicePortConfiguration(QString basedCmd, AppPortConfigModel configuration) const;
    QCoro::Task<int> _findFirstFreePortFrom() const;
    QCoro::Task<> applyTamsoCoreDnsAndMaskPort(QString basedCmd, int maskPort, QString dns) const;
    QCoro::Task<DefaultAppInfo> initializeDefaultAppInfo() const;

    // --- Tool download and installation ---------------------------------------
    // Downloads the zip package at `address` into `destination` and unpacks it
    // into "{destination}/tamso-bus-cli". Only https addresses are accepted,
    // and plain http on this machine's loopback; the package's SHA-256 is
    // logged and must match the one pinned for its version in the settings.
    // A package without tamso_cli.exe at its top level (an empty answer too)
    // is refused before anything is written, and a transfer that receives
    // nothing for the stall limit of the settings is given up. A password in
    // the address never reaches a log line or the failure text.
    // Yields true; throws TextFailure("Download or Extract Tamso CLI failed: ...").
    // `onDownloadPercent` receives rising whole percentages from 0 to 99 while
    // the size is known; `onExtractionStart` is called once the package is saved.
    QCoro::Task<bool> downloadCli(QString address, QString destination, QString zipName,
                                  std::function<void(int)> onDownloadPercent = {},
                                  std::function<void()> onExtractionStart = {}) const;
    // Throws FileSystemFailure when the folder exists but cannot be listed.
    static DirectoryStatus checkFileExistAndNotEmpty(const QString &folder);
    // "{folder}\tamso-bus-cli\tamso_cli.exe" exists (separators of the path style).
    bool isTamsoCliExePresent(const QString &folder) const;
    // "tamso-bus-cli_{version}.zip".
    static QString toolPackageZipName(const QString &version);
    // "{release repository}/windows/tamso-bus-cli/tamso-bus-cli_{version}.zip".
    QString toolPackageAddress(const QString &version) const;

    // --- Versions and updates -------------------------------------------------
    static QString normalizeSemverThree(const QString &text);
    // True when `b` is newer than `a`; throws TextFailure("Error comparing versions: ...").
    static bool compareVersion(const QString &a, const QString &b);
    static bool isTamsoCliUpdateAlreadyLatestError(const std::exception &failure);
    // The version "--version" reports, normalised; nothing when it cannot be
    // read, also when the tool gives no answer within `limit` (unset:
    // `BusCliOptions::versionReadLimit`).
    QCoro::Task<std::optional<QString>>
    getTamsoCliReportedVersion(QString basedCmd, std::optional<std::chrono::milliseconds> limit = std::nullopt) const;
    QCoro::Task<bool> probeTamsoCoreUpdateNeeded(QString basedCmd) const;
    QCoro::Task<bool> probeTamsoBusCliUpdateNeeded(QString basedCmd, QString installDir, QString currentVersion) const;
    // {"hasUpdate", "message"}; on an update the tool is started detached to
    // replace this program (process `processId`), which the caller then ends.
    QCoro::Task<ResultMap> updateDispatcher(QString basedCmd, qint64 processId, QString appVersion,
                                            QString appFolder) const;
    // {"hasUpdate": true}; throws TextFailure when the update does not show
    // within the poll limit or the bus services cannot be started again.
    QCoro::Task<ResultMap> updateTamsoBusCliViaCliUpdate(QString basedCmd, QString installDir,
                                                         QString currentVersion) const;
    // Each "--version" reading counts against the limit: a tool that hangs
    // cannot hold the wait beyond it.
    QCoro::Task<> _waitForTamsoBusCliVersionAfterDetachedUpdate(QString basedCmd, QString baseline) const;
    // {"success": true, "newBasedCmd"} or the critical-failure map; never throws.
    QCoro::Task<ResultMap> upgradeTamsoBusCliViaZip(QString installationDir) const;
    // {"success": true, "newBasedCmd"} or {"success": false, "error", "message"}; never throws.
    QCoro::Task<ResultMap> reInitTamsoCore(QString basedCmd) const;
    QCoro::Task<> updateTamsoCoreViaCliUpdate(QString basedCmd) const;

    // --- Uninstall ----------------------------------------------------------------
    // Throws TextFailure("Uninstall CLI failed: ...").
    QCoro::Task<> uninstallCli(QString basedCmd) const;
    // True when the folder is gone or there was nothing to delete. Refuses
    // (false) a folder that is not recognisably an installation of this
    // program, a file-system root or the user's home folder, and fails (false)
    // on a folder it cannot list. Never throws.
    QCoro::Task<bool> deleteDirectory(QString path) const;

private:
    void log(const QString &line) const;
    // Appends `text` and a line end to the operation log, then fails with `text`.
    [[noreturn]] void logAndFail(const QString &text) const;
    // "sc {verb} \"{service}\"".
    static CommandLine scCommand(const QString &verb, const QString &service);

    // --- Service status and lifecycle: shared shapes -------------------------
    // One stack service: its names, port and re-initialisation commands.
    struct StackService;
    QCoro::Task<int> resolveServicePort(StackService service, QString basedCmd) const;
    QCoro::Task<ResultMap> startStackService(StackService service, QString basedCmd) const;
    QCoro::Task<ResultMap> startCheckingPortFirst(StackService service, QString basedCmd, QString status,
                                                  int port) const;
    QCoro::Task<ResultMap> startCheckingPortBeforeStart(StackService service, QString basedCmd, QString status,
                                                        int port) const;
    // The "port_occupied" result for `port`, naming its holder under
    // kPortHolderKey when the system tells who it is.
    ResultMap portOccupied(const QString &message, int port) const;
    QCoro::Task<> stopStackService(StackService service, QString basedCmd) const;
    QCoro::Task<> homeScreenStartService(StackService service, QString basedCmd,
                                         std::function<void()> onReinitializing) const;

    // --- Bus Windows services: command lines ----------------------------------
    // "{tool} --install-service {basedCmd}", the folder as one argument.
    CommandLine installBusServicesCommand(const QString &basedCmd) const;
    // "{tool} {option} true" ("--start-service", "--stop-service", "--uninstall-service").
    CommandLine busServicesCommand(const QString &basedCmd, const QString &option) const;
    // The bus services started (they manage the others), then the core
    // service, the database and the broker stopped, in that order.
    QCoro::Task<> stopStackWithBusServicesUp(QString basedCmd) const;

    // --- Service configuration helpers ------------------------------------------
    // The range `_findFirstFreePortFrom` searches, in order.
    static constexpr int kFreePortSearchFirst = 40000;
    static constexpr int kFreePortSearchLast = 65535;
    // "{tool} modify --name {service} --field {field} --value", the value to be added.
    CommandLine modifyCommand(const QString &basedCmd, const QString &service, const QString &field) const;
    // The database port for all three services, then the broker's port and the
    // core service's MQTT port, in the order the tool is given them.
    QList<CommandLine> databaseAndBrokerPortCommands(const QString &basedCmd, int databasePort, int brokerPort,
                                                     int coreMqttPort) const;

    // --- Download and update helpers ---------------------------------------------
    // The response body of a GET of `address`; throws TextFailure with the
    // failure text ("HTTP Error: ..." for a status other than 200).
    QCoro::Task<QByteArray> fetchPackage(QString address, std::function<void(int)> onDownloadPercent) const;
    // Logs the package's SHA-256 (`digest`, in hex); throws when it differs
    // from the pinned one.
    void verifyPackageDigest(const QString &digest, const QString &zipName) const;
    // A folder argument of an update command: "/" as "\" in the Windows style.
    QString installDirArgument(const QString &folder) const;
    // Starts `command` detached; throws TextFailure when it cannot be started.
    void startDetached(const CommandLine &command) const;
    // "{tool} update --name {package}", further arguments to be added.
    CommandLine updateCommand(const QString &basedCmd, const QString &package) const;
    // The same followed by "--install-dir \"{installDir}\" --current-version {vVersion}".
    CommandLine updateCommand(const QString &basedCmd, const QString &package, const QString &installDir,
                              const QString &currentVersion) const;
    // True when `command` (an "update ... --download-only") succeeds, false
    // when it fails with an "already latest" text; other failures pass on.
    QCoro::Task<bool> probeUpdate(CommandLine command) const;
    // The bodies of the two tool updates that run with the polling paused.
    QCoro::Task<ResultMap> applyDetachedBusCliUpdate(QString basedCmd, QString installDir,
                                                     QString currentVersion) const;
    QCoro::Task<ResultMap> applyZipUpgrade(QString installationDir) const;
    // Why `path` must not be deleted, or nothing when it may.
    std::optional<QString> deletionRefusal(const QString &path) const;
    const BusCliOptions &options() const;
    // The program's command runner; throws TextFailure "No command runner"
    // when the bindings have none.
    ProcessRunner &runner() const;

    AppBindings m_bindings;
    PathStyle m_pathStyle;
};
