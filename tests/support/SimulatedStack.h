#pragma once

#include "state/SimulatorState.h"
#include "support/ScopedEnvironment.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>

using BusServiceState = testbed::BusServiceState;
// One recorded run of a simulator: program ("tamso_cli.exe" or "sc") and its
// exact arguments.
using SimulatedCall = testbed::RecordedCall;
// A fault rule: program, argument prefix, exit code, standard error, standard
// output, delay (ms), reported version, only for the first `times` matches.
using SimulatedFault = testbed::FaultRule;

// A simulated local stack for one test: a temporary installation folder with
// a copy of the tool simulator in `basedCmd`, a simulator state of its own,
// and the `sc` simulator first on PATH. TAMSO_SIM_STATE and PATH are set for
// this process while the object lives and restored afterwards.
class SimulatedStack
{
public:
    SimulatedStack();
    ~SimulatedStack();
    SimulatedStack(const SimulatedStack &) = delete;
    SimulatedStack &operator=(const SimulatedStack &) = delete;

    // False when the temporary folder or the tool copy could not be made.
    bool isValid() const { return m_valid; }
    // The folder with the simulators built with the project.
    static QString testbedDir();

    QString rootDir() const;
    // <root>/install, and <root>/install/tamso-bus-cli holding tamso_cli.exe.
    QString installationDir() const;
    QString basedCmd() const;
    QString toolPath() const;
    QString statePath() const;

    // Status words of "postgres", "mosquitto", "tamso-core".
    void setServiceStatus(const QString &service, const QString &word);
    QString serviceStatus(const QString &service) const;

    // Windows services known to `sc` ("TamsoBUS", "TamsoBROKER").
    void setBusService(const QString &name, BusServiceState state);
    BusServiceState busService(const QString &name) const;

    // What "--version" reports and what "update --name tamso-bus-cli" replaces.
    void setToolVersion(const QString &version);
    QString toolVersion() const;
    // Package versions for "update": a newer available version means an update exists.
    void setAvailablePackageVersion(const QString &package, const QString &version);
    void setInstalledPackageVersion(const QString &package, const QString &version);
    QString installedPackageVersion(const QString &package) const;

    // The core service simulator the tool runs for tamso-core when
    // TAMSO_SIM_CORE_SERVICE is "1"; nothing when none was started.
    std::optional<qint64> coreServicePid() const;

    void addFault(const SimulatedFault &fault);
    void clearFaults();

    QList<SimulatedCall> calls() const;
    // Each call as "program arg1 arg2 ...", for readable comparisons.
    QStringList callTexts() const;
    void clearCalls();

    QString publicTomlPath() const;
    void writePublicToml(const QString &text);
    // Empty when the file does not exist.
    QString publicTomlText() const;
    // A complete, valid public.toml (ports 5550, 2220, 12345; MQTT 2220, mask 2121).
    static QString defaultPublicTomlText();

private:
    void updateState(const std::function<void(testbed::SimulatorState &)> &change);
    testbed::SimulatorState state() const;

    QTemporaryDir m_root;
    testbed::SimulatorFiles m_files;
    test_support::ScopedEnvironment m_environment;
    bool m_valid = false;
};
