/*
 * Builds a throwaway local stack in a temporary folder: it copies the tool simulator into the
 * installation layout, writes the default simulator state, and points this process's environment
 * at them. Every state, fault and call access goes through the simulator files under their lock,
 * so a read-modify-write done here never interleaves with a simulator process writing the same
 * files. The environment changes are undone when the object is destroyed, through the
 * ScopedEnvironment member.
 */
#include "support/SimulatedStack.h"

#include <QDir>
#include <QFile>

SimulatedStack::SimulatedStack()
    : m_files(m_root.filePath(QStringLiteral("simulator/simulator_state.json")))
{
    m_environment.set("TAMSO_SIM_STATE", statePath());
    QString path = testbedDir();
    // The testbed folder comes first so its `sc` is found before the system one. With an empty
    // PATH, no trailing separator is added.
    if (const QString oldPath = qEnvironmentVariable("PATH"); !oldPath.isEmpty())
        path += QDir::listSeparator() + oldPath;
    m_environment.set("PATH", path);

    // Each step runs only if the previous one succeeded. The tool copy needs the tamso-bus-cli
    // folder to exist first, and QFile::copy does not overwrite, which is why it needs a fresh
    // folder.
    m_valid = m_root.isValid() && QDir().mkpath(basedCmd()) &&
              QFile::copy(QDir(testbedDir()).filePath(QStringLiteral("tamso_cli.exe")), toolPath()) &&
              m_files.writeState(testbed::SimulatorState::defaults());
}

SimulatedStack::~SimulatedStack() = default;

QString SimulatedStack::testbedDir()
{
    return QStringLiteral(TAMSO_TESTBED_BIN_DIR);
}

QString SimulatedStack::rootDir() const
{
    return m_root.path();
}

QString SimulatedStack::installationDir() const
{
    return m_root.filePath(QStringLiteral("install"));
}

QString SimulatedStack::basedCmd() const
{
    return installationDir() + QStringLiteral("/tamso-bus-cli");
}

QString SimulatedStack::toolPath() const
{
    return basedCmd() + QStringLiteral("/tamso_cli.exe");
}

QString SimulatedStack::statePath() const
{
    return m_files.statePath();
}

void SimulatedStack::updateState(const std::function<void(testbed::SimulatorState &)> &change)
{
    // The lock is held across read, change and write, so no simulator run can write between them
    // and have its update lost.
    const auto lock = m_files.lock();
    testbed::SimulatorState current = m_files.readState();
    change(current);
    m_files.writeState(current);
}

testbed::SimulatorState SimulatedStack::state() const
{
    // Reading under the lock avoids seeing a state file that a simulator is halfway through
    // writing.
    const auto lock = m_files.lock();
    return m_files.readState();
}

void SimulatedStack::setServiceStatus(const QString &service, const QString &word)
{
    updateState([&](testbed::SimulatorState &s) { s.setServiceStatus(service, word); });
}

QString SimulatedStack::serviceStatus(const QString &service) const
{
    return state().serviceStatus(service);
}

void SimulatedStack::setBusService(const QString &name, BusServiceState busState)
{
    updateState([&](testbed::SimulatorState &s) { s.setWindowsService(name, busState); });
}

BusServiceState SimulatedStack::busService(const QString &name) const
{
    return state().windowsService(name);
}

void SimulatedStack::setToolVersion(const QString &version)
{
    updateState([&](testbed::SimulatorState &s) { s.setToolVersion(version); });
}

QString SimulatedStack::toolVersion() const
{
    return state().toolVersion();
}

void SimulatedStack::setAvailablePackageVersion(const QString &package, const QString &version)
{
    updateState([&](testbed::SimulatorState &s) { s.setAvailableVersion(package, version); });
}

void SimulatedStack::setInstalledPackageVersion(const QString &package, const QString &version)
{
    updateState([&](testbed::SimulatorState &s) { s.setInstalledVersion(package, version); });
}

QString SimulatedStack::installedPackageVersion(const QString &package) const
{
    return state().installedVersion(package);
}

std::optional<qint64> SimulatedStack::coreServicePid() const
{
    return state().coreServicePid();
}

void SimulatedStack::addFault(const SimulatedFault &fault)
{
    // Faults are appended, so earlier rules stay in place until clearFaults.
    const auto lock = m_files.lock();
    QList<SimulatedFault> rules = m_files.readFaults();
    rules.append(fault);
    m_files.writeFaults(rules);
}

void SimulatedStack::clearFaults()
{
    const auto lock = m_files.lock();
    m_files.writeFaults({});
}

QList<SimulatedCall> SimulatedStack::calls() const
{
    const auto lock = m_files.lock();
    return m_files.readCalls();
}

QStringList SimulatedStack::callTexts() const
{
    QStringList texts;
    // For example, program "sc" with arguments {"query", "TamsoBUS"} becomes "sc query TamsoBUS".
    for (const SimulatedCall &call : calls())
        texts << (QStringList{call.program} + call.args).join(QLatin1Char(' '));
    return texts;
}

void SimulatedStack::clearCalls()
{
    const auto lock = m_files.lock();
    m_files.clearCalls();
}

QString SimulatedStack::publicTomlPath() const
{
    return basedCmd() + QStringLiteral("/conf/public.toml");
}

void SimulatedStack::writePublicToml(const QString &text)
{
    // The conf folder does not exist in a fresh stack, so it is created first. A failed open
    // writes nothing and reports nothing.
    QDir().mkpath(basedCmd() + QStringLiteral("/conf"));
    QFile file(publicTomlPath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
}

QString SimulatedStack::publicTomlText() const
{
    QFile file(publicTomlPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString SimulatedStack::defaultPublicTomlText()
{
    return QStringLiteral("[postgres]\n"
                          "dbport = 5550\n\n"
                          "[mosquitto]\n"
                          "dbport = 5550\n"
                          "port = 2220\n\n"
                          "[tamso_core]\n"
                          "dbport = 5550\n"
                          "port = 12345\n"
                          "mqtt_port = 2220\n"
                          "mqtt_mask_port = 2121\n"
                          "server_name = \"stack.example.test\"\n"
                          "ota_url = \"stack.example.test\"\n"
                          "app_url = \"https://stack.example.test\"\n");
}
