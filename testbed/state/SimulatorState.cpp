/*
 * Keeps the simulated machine as one JSON object, plus the files that share it between simulator
 * processes. SimulatorState reads and writes named parts of that object: stack service status,
 * Windows bus services, package versions, the tool version, a bus service folder and a core
 * service PID. Each getter falls back to a default when its key is missing. SimulatorFiles places
 * the state file, call log, fault rules and lock file in one folder, and callers take lock()
 * around reads and writes. Fault rules match by program and leading arguments and can be limited
 * to a number of uses.
 */
#include "state/SimulatorState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace testbed {

namespace {

const QString kServices = QStringLiteral("services");
const QString kWindowsServices = QStringLiteral("windowsServices");
const QString kPackages = QStringLiteral("packages");
const QString kToolPackage = QStringLiteral("tamso-bus-cli");
const QString kDefaultToolVersion = QStringLiteral("0.5.5");
const QString kCoreServicePid = QStringLiteral("coreServicePid");

// A missing, unreadable or non-object file yields an empty object, so callers fall back to their
// defaults.
QJsonObject readJsonObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool writeWhole(const QString &path, const QByteArray &bytes)
{
    // Creates the folder first. QSaveFile writes to a temporary file and replaces the target only
    // on commit, so a reader sees either the old or the new content.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

QJsonArray toJsonArray(const QStringList &list)
{
    QJsonArray array;
    for (const QString &item : list)
        array.append(item);
    return array;
}

QStringList toStringList(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list << item.toString();
    return list;
}

} // namespace

QString busServiceStateWord(BusServiceState state)
{
    switch (state) {
    case BusServiceState::Absent:
        return QStringLiteral("absent");
    case BusServiceState::Stopped:
        return QStringLiteral("stopped");
    case BusServiceState::Running:
        return QStringLiteral("running");
    }
    return {};
}

// An unknown or missing word gives nothing, which windowsService reads as absent.
std::optional<BusServiceState> busServiceStateFromWord(const QString &word)
{
    for (auto state : {BusServiceState::Absent, BusServiceState::Stopped, BusServiceState::Running}) {
        if (busServiceStateWord(state) == word)
            return state;
    }
    return std::nullopt;
}

// The default machine: all three stack services uninitialized, tool 0.5.5, core 1.1.1 installed
// and available, and no Windows services.
SimulatorState SimulatorState::defaults()
{
    SimulatorState state;
    for (const QString &service : stackServices())
        state.setServiceStatus(service, QStringLiteral("uninitialized"));
    state.setToolVersion(kDefaultToolVersion);
    state.setInstalledVersion(QStringLiteral("tamso-core"), QStringLiteral("1.1.1"));
    state.setAvailableVersion(QStringLiteral("tamso-core"), QStringLiteral("1.1.1"));
    state.setAvailableVersion(kToolPackage, kDefaultToolVersion);
    state.setAvailableVersion(QStringLiteral("dispatcher"), QStringLiteral("1.0.0"));
    return state;
}

SimulatorState SimulatorState::fromJson(const QJsonObject &json)
{
    SimulatorState state;
    // The object is kept as given, so keys this class does not know stay in it.
    state.m_json = json;
    return state;
}

const QStringList &SimulatorState::stackServices()
{
    static const QStringList names{QStringLiteral("postgres"), QStringLiteral("mosquitto"),
                                   QStringLiteral("tamso-core")};
    return names;
}

bool SimulatorState::isStackService(const QString &name)
{
    return stackServices().contains(name);
}

QString SimulatorState::serviceStatus(const QString &service) const
{
    // A service missing from the state reads as "uninitialized", the same word defaults() writes.
    return m_json.value(kServices).toObject().value(service).toString(QStringLiteral("uninitialized"));
}

void SimulatorState::setServiceStatus(const QString &service, const QString &word)
{
    // QJsonObject::value returns a copy, so each setter edits the nested object and stores it
    // back.
    QJsonObject services = m_json.value(kServices).toObject();
    services.insert(service, word);
    m_json.insert(kServices, services);
}

QString SimulatorState::windowsServiceName(const QString &name) const
{
    const QJsonObject services = m_json.value(kWindowsServices).toObject();
    // Matches stored keys case-insensitively: with "BusSvc" stored, "bussvc" returns "BusSvc".
    // Without a match the name comes back unchanged.
    for (auto it = services.begin(); it != services.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    }
    return name;
}

BusServiceState SimulatorState::windowsService(const QString &name) const
{
    const QString word = m_json.value(kWindowsServices).toObject().value(windowsServiceName(name)).toString();
    // A missing entry or an unknown word counts as absent.
    return busServiceStateFromWord(word).value_or(BusServiceState::Absent);
}

void SimulatorState::setWindowsService(const QString &name, BusServiceState state)
{
    QJsonObject services = m_json.value(kWindowsServices).toObject();
    const QString key = windowsServiceName(name);
    // Absent is stored by removing the key, so the state holds only stopped and running entries.
    if (state == BusServiceState::Absent)
        services.remove(key);
    else
        services.insert(key, busServiceStateWord(state));
    m_json.insert(kWindowsServices, services);
}

QString SimulatorState::busServiceFolder() const
{
    return m_json.value(QStringLiteral("busServiceFolder")).toString();
}

void SimulatorState::setBusServiceFolder(const QString &folder)
{
    m_json.insert(QStringLiteral("busServiceFolder"), folder);
}

QString SimulatorState::toolVersion() const
{
    return m_json.value(QStringLiteral("toolVersion")).toString(kDefaultToolVersion);
}

void SimulatorState::setToolVersion(const QString &version)
{
    m_json.insert(QStringLiteral("toolVersion"), version);
}

QString SimulatorState::installedVersion(const QString &package) const
{
    // The tool's installed version lives in toolVersion, not under packages, so this getter and
    // its setter stay in step with toolVersion.
    if (package == kToolPackage)
        return toolVersion();
    return m_json.value(kPackages).toObject().value(package).toObject().value(QStringLiteral("installed")).toString();
}

void SimulatorState::setInstalledVersion(const QString &package, const QString &version)
{
    if (package == kToolPackage) {
        setToolVersion(version);
        return;
    }
    QJsonObject packages = m_json.value(kPackages).toObject();
    QJsonObject entry = packages.value(package).toObject();
    entry.insert(QStringLiteral("installed"), version);
    packages.insert(package, entry);
    m_json.insert(kPackages, packages);
}

QString SimulatorState::availableVersion(const QString &package) const
{
    // No such redirect here: the tool's available version sits under packages like any other.
    return m_json.value(kPackages).toObject().value(package).toObject().value(QStringLiteral("available")).toString();
}

void SimulatorState::setAvailableVersion(const QString &package, const QString &version)
{
    QJsonObject packages = m_json.value(kPackages).toObject();
    QJsonObject entry = packages.value(package).toObject();
    entry.insert(QStringLiteral("available"), version);
    packages.insert(package, entry);
    m_json.insert(kPackages, packages);
}

std::optional<qint64> SimulatorState::coreServicePid() const
{
    const QJsonValue pid = m_json.value(kCoreServicePid);
    // JSON numbers are doubles; a missing or non-numeric value gives no PID.
    if (!pid.isDouble())
        return std::nullopt;
    return static_cast<qint64>(pid.toDouble());
}

void SimulatorState::setCoreServicePid(std::optional<qint64> pid)
{
    // Clearing removes the key rather than storing null.
    if (pid)
        m_json.insert(kCoreServicePid, static_cast<double>(*pid));
    else
        m_json.remove(kCoreServicePid);
}

QJsonObject FaultRule::toJson() const
{
    // Unset optional fields and a zero delay are left out, so fromJson reads the same rule back.
    QJsonObject json{{QStringLiteral("program"), program}, {QStringLiteral("argsPrefix"), toJsonArray(argsPrefix)}};
    if (exitCode)
        json.insert(QStringLiteral("exitCode"), *exitCode);
    if (standardError)
        json.insert(QStringLiteral("stderr"), *standardError);
    if (standardOutput)
        json.insert(QStringLiteral("stdout"), *standardOutput);
    if (delayMs > 0)
        json.insert(QStringLiteral("delayMs"), delayMs);
    if (reportedVersion)
        json.insert(QStringLiteral("version"), *reportedVersion);
    if (times)
        json.insert(QStringLiteral("times"), *times);
    return json;
}

FaultRule FaultRule::fromJson(const QJsonObject &json)
{
    FaultRule rule;
    // A rule without "program" keeps the default value of FaultRule::program.
    rule.program = json.value(QStringLiteral("program")).toString(rule.program);
    rule.argsPrefix = toStringList(json.value(QStringLiteral("argsPrefix")));
    if (json.contains(QStringLiteral("exitCode")))
        rule.exitCode = json.value(QStringLiteral("exitCode")).toInt();
    if (json.contains(QStringLiteral("stderr")))
        rule.standardError = json.value(QStringLiteral("stderr")).toString();
    if (json.contains(QStringLiteral("stdout")))
        rule.standardOutput = json.value(QStringLiteral("stdout")).toString();
    // A missing delay reads as 0, meaning no wait.
    rule.delayMs = json.value(QStringLiteral("delayMs")).toInt();
    if (json.contains(QStringLiteral("version")))
        rule.reportedVersion = json.value(QStringLiteral("version")).toString();
    if (json.contains(QStringLiteral("times")))
        rule.times = json.value(QStringLiteral("times")).toInt();
    return rule;
}

SimulatorFiles::SimulatorFiles(QString statePath)
    : m_statePath(std::move(statePath))
{}

QString SimulatorFiles::folder() const
{
    // The call log, fault rules and lock file all sit beside the state file in this folder.
    return QFileInfo(m_statePath).absolutePath();
}

QString SimulatorFiles::callLogPath() const
{
    return folder() + QStringLiteral("/calls.jsonl");
}

QString SimulatorFiles::faultsPath() const
{
    return folder() + QStringLiteral("/faults.json");
}

SimulatorState SimulatorFiles::readState() const
{
    // Only a missing file gives the defaults. A file that exists but does not parse gives an empty
    // state: toolVersion still reads 0.5.5, but the installed tamso-core version reads empty
    // instead of 1.1.1.
    if (!QFileInfo::exists(m_statePath))
        return SimulatorState::defaults();
    return SimulatorState::fromJson(readJsonObject(m_statePath));
}

bool SimulatorFiles::writeState(const SimulatorState &state) const
{
    return writeWhole(m_statePath, QJsonDocument(state.toJson()).toJson(QJsonDocument::Indented));
}

void SimulatorFiles::appendCall(const RecordedCall &call) const
{
    // Each call becomes one compact JSON object with program and args on its own line. If the log
    // cannot be opened, the call goes unrecorded.
    QDir().mkpath(folder());
    QFile file(callLogPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QJsonObject line{{QStringLiteral("program"), call.program}, {QStringLiteral("args"), toJsonArray(call.args)}};
    file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

QList<RecordedCall> SimulatorFiles::readCalls() const
{
    QList<RecordedCall> calls;
    QFile file(callLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    // The trailing newline leaves an empty last piece, which parses to an empty object and is
    // skipped like any unparsable line.
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonObject json = QJsonDocument::fromJson(line).object();
        if (!json.isEmpty())
            calls.append(
                {json.value(QStringLiteral("program")).toString(), toStringList(json.value(QStringLiteral("args")))});
    }
    return calls;
}

void SimulatorFiles::clearCalls() const
{
    QFile::remove(callLogPath());
}

QList<FaultRule> SimulatorFiles::readFaults() const
{
    QList<FaultRule> rules;
    // A missing faults file, or one without a "rules" array, gives no rules.
    for (const QJsonValue &rule : readJsonObject(faultsPath()).value(QStringLiteral("rules")).toArray())
        rules.append(FaultRule::fromJson(rule.toObject()));
    return rules;
}

bool SimulatorFiles::writeFaults(const QList<FaultRule> &rules) const
{
    QJsonArray array;
    for (const FaultRule &rule : rules)
        array.append(rule.toJson());
    const QJsonObject json{{QStringLiteral("rules"), array}};
    return writeWhole(faultsPath(), QJsonDocument(json).toJson(QJsonDocument::Indented));
}

std::optional<FaultRule> SimulatorFiles::takeFault(const RecordedCall &call) const
{
    QList<FaultRule> rules = readFaults();
    for (FaultRule &rule : rules) {
        // Rules are tried in file order and the first match wins. A rule matches when the program
        // is equal and argsPrefix equals the leading arguments, so ["stop"] matches "sc stop X". A
        // rule whose times has reached 0 is used up.
        if (rule.program != call.program || rule.argsPrefix.size() > call.args.size() ||
            call.args.mid(0, rule.argsPrefix.size()) != rule.argsPrefix || (rule.times && *rule.times <= 0))
            continue;
        const FaultRule matched = rule;
        // A rule with times counts down and the file is rewritten; without times the rule applies
        // on every call and the file is left alone. The returned copy holds the count from before
        // the decrement.
        if (rule.times) {
            --*rule.times;
            writeFaults(rules);
        }
        return matched;
    }
    return std::nullopt;
}

std::unique_ptr<QLockFile> SimulatorFiles::lock() const
{
    QDir().mkpath(folder());
    auto lockFile = std::make_unique<QLockFile>(folder() + QStringLiteral("/simulator_state.lock"));
    // Waits up to 10 seconds for another process to release the lock, then returns null. The lock
    // is released when the returned pointer is destroyed.
    if (!lockFile->tryLock(10000))
        return nullptr;
    return lockFile;
}

} // namespace testbed
