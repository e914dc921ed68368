#pragma once

#include "bindings/AppBindings.h"
#include "common/PathStyle.h"
#include "home/data/bus_cli/CommandLine.h"
#include "home/data/bus_cli/PublicTomlServiceConfig.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

struct AppPortConfigModel;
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
    explicit BusCliRepo(const AppBindings &bindings = AppBindings::instance(), PathStyle pathStyle = nativePathStyle());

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

    // --- Service status and lifecycle ----------------------------------------
    QCoro::Task<QString> checkServiceStatus(QString service, QString basedCmd) const;
    QCoro::Task<bool> isServiceRunning(QString service, QString basedCmd) const;
    QCoro::Task<bool> arePostgresAndMosquittoRunning(QString basedCmd) const;
    QCoro::Task<bool> checkLocalUpDownlink(int port) const;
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
    QCoro::Task<> stopStackService(StackService service, QString basedCmd) const;
    QCoro::Task<> homeScreenStartService(StackService service, QString basedCmd,
                                         std::function<void()> onReinitializing) const;

    // --- Bus Windows services: command lines ----------------------------------
    // "{tool} --install-service {basedCmd}", the folder as one argument.
    CommandLine installBusServicesCommand(const QString &basedCmd) const;
    // "{tool} {option} true" ("--start-service", "--stop-service", "--uninstall-service").
    CommandLine busServicesCommand(const QString &basedCmd, const QString &option) const;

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

    AppBindings m_bindings;
    PathStyle m_pathStyle;
};
