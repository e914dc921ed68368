#pragma once

#include <QJsonObject>
#include <QLockFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The files the simulators share: the state, the call log and the fault rules,
// all in one folder, guarded by one lock file so that concurrent simulator
// processes and tests never see a half-written file.
namespace testbed {

enum class BusServiceState { Absent, Stopped, Running };

QString busServiceStateWord(BusServiceState state);
std::optional<BusServiceState> busServiceStateFromWord(const QString &word);

// The stack as the simulators see it. Plain JSON underneath:
// {"services": {"postgres": word, ...},
//  "windowsServices": {"TamsoBUS": "stopped"|"running", ...},  (absent = not installed)
//  "busServiceFolder": text, "toolVersion": "0.5.5",
//  "packages": {"tamso-core": {"installed": v, "available": v}, ...},
//  "coreServicePid": pid}  (the core service simulator run for tamso-core, when one runs)
class SimulatorState
{
public:
    static SimulatorState defaults();
    static SimulatorState fromJson(const QJsonObject &json);
    QJsonObject toJson() const { return m_json; }

    static const QStringList &stackServices();
    static bool isStackService(const QString &name);

    QString serviceStatus(const QString &service) const;
    void setServiceStatus(const QString &service, const QString &word);

    // Windows service names are matched without regard to letter case.
    BusServiceState windowsService(const QString &name) const;
    // The name as the service was installed, `name` itself when unknown.
    QString windowsServiceName(const QString &name) const;
    void setWindowsService(const QString &name, BusServiceState state);
    QString busServiceFolder() const;
    void setBusServiceFolder(const QString &folder);

    QString toolVersion() const;
    void setToolVersion(const QString &version);

    // "tamso-bus-cli" is the tool itself: its installed version is toolVersion.
    QString installedVersion(const QString &package) const;
    void setInstalledVersion(const QString &package, const QString &version);
    QString availableVersion(const QString &package) const;
    void setAvailableVersion(const QString &package, const QString &version);

    // The process that serves tamso-core's GraphQL endpoint; nothing when none
    // was started (see tamso_cli/CoreServiceProcess.h).
    std::optional<qint64> coreServicePid() const;
    void setCoreServicePid(std::optional<qint64> pid);

private:
    QJsonObject m_json;
};

// One recorded invocation of a simulator.
struct RecordedCall
{
    QString program;
    QStringList args;
    friend bool operator==(const RecordedCall &, const RecordedCall &) = default;
};

// A rule of faults.json. It matches an invocation of `program` whose
// arguments begin with `argsPrefix`. A matching rule first waits `delayMs`;
// when it sets an exit code or an output, the command is not carried out and
// the invocation ends with those instead (exit code 0 when only outputs are
// given). `reportedVersion` replaces the version "--version" prints. With
// `times`, only the first that many matches apply.
struct FaultRule
{
    QString program = QStringLiteral("tamso_cli.exe");
    QStringList argsPrefix;
    std::optional<int> exitCode;
    std::optional<QString> standardError;
    std::optional<QString> standardOutput;
    int delayMs = 0;
    std::optional<QString> reportedVersion;
    std::optional<int> times;

    bool overridesCommand() const { return exitCode || standardError || standardOutput; }
    QJsonObject toJson() const;
    static FaultRule fromJson(const QJsonObject &json);
};

// The folder of the state file and everything in it.
class SimulatorFiles
{
public:
    explicit SimulatorFiles(QString statePath);

    const QString &statePath() const { return m_statePath; }
    QString folder() const;
    QString callLogPath() const;
    QString faultsPath() const;

    // Reads the state; a missing file gives the defaults. Call with the lock held.
    SimulatorState readState() const;
    // Replaces the state file in one step (temporary file, then rename).
    bool writeState(const SimulatorState &state) const;

    void appendCall(const RecordedCall &call) const;
    QList<RecordedCall> readCalls() const;
    void clearCalls() const;

    QList<FaultRule> readFaults() const;
    bool writeFaults(const QList<FaultRule> &rules) const;
    // The first rule matching the invocation, counting the match against the
    // rule's `times`. Call with the lock held.
    std::optional<FaultRule> takeFault(const RecordedCall &call) const;

    // Holds the folder's lock file for the lifetime of the returned object;
    // nothing when it could not be taken within a few seconds.
    std::unique_ptr<QLockFile> lock() const;

private:
    QString m_statePath;
};

} // namespace testbed
