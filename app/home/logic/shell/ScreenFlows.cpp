/*
 * Holds the app's bindings and a path style, fixed at construction, and builds from them the
 * cubits and flows the screens use. Each new... method creates a fresh object with the caller's
 * parent and passes along the extra collaborators the caller supplies. The remaining methods hand
 * out the shared objects the bindings hold, or values built from them. Only the bus CLI cubit, the
 * installation folder flow and the first-screen decision also receive the path style.
 */
#include "home/logic/shell/ScreenFlows.h"

#include "home/data/dns_connection/DnsConnectionRepo.h"
#include "home/logic/bus_cli/BusCliCubit.h"
#include "home/logic/bus_cli/DashboardStatusPoll.h"
#include "home/logic/dns_connection/DnsConnectionCubit.h"
#include "home/logic/dns_port/DnsPortFlow.h"
#include "home/logic/installation/InstallationFolderFlow.h"
#include "home/logic/kepware/KepwareFileFlows.h"
#include "home/logic/service_ports/ServicePortsFlow.h"
#include "home/logic/support/SupportBundleFlow.h"
#include "home/logic/tamso_core/TamsoCoreCubit.h"

// Delegates with default-constructed bindings and the constructor's default path style.
ScreenFlows::ScreenFlows()
    : ScreenFlows(AppBindings())
{}

ScreenFlows::ScreenFlows(AppBindings bindings, PathStyle pathStyle)
    : m_bindings(std::move(bindings))
    , m_pathStyle(pathStyle)
{}

TamsoCubit *ScreenFlows::newTamsoCubit(TamsoCubit::Options options, QObject *parent) const
{
    return new TamsoCubit(m_bindings, std::move(options), parent);
}

BusCliCubit *ScreenFlows::newBusCliCubit(QObject *parent) const
{
    return new BusCliCubit(m_bindings, m_pathStyle, parent);
}

TamsoCoreCubit *ScreenFlows::newTamsoCoreCubit(QObject *parent) const
{
    return new TamsoCoreCubit(m_bindings, parent);
}

DnsConnectionCubit *ScreenFlows::newDnsConnectionCubit(QObject *parent) const
{
    // The DNS connection cubit gets a repo built from the bindings rather than the bindings
    // themselves.
    return new DnsConnectionCubit(DnsConnectionRepo(m_bindings), parent);
}

ServicePortsFlow *ScreenFlows::newServicePortsFlow(ServicePortsQuestions *questions, QObject *parent) const
{
    return new ServicePortsFlow(m_bindings, questions, parent);
}

DnsPortFlow *ScreenFlows::newDnsPortFlow(DnsPortQuestions *questions,
                                         std::function<std::optional<ServiceChangeGuard::Pass>()> claimServiceChange,
                                         QObject *parent) const
{
    // `claimServiceChange` is forwarded untouched; this object never calls it.
    return new DnsPortFlow(m_bindings, questions, std::move(claimServiceChange), parent);
}

DashboardStatusPoll *ScreenFlows::newDashboardStatusPoll(std::chrono::milliseconds period,
                                                         std::function<bool()> stillWanted, QObject *parent) const
{
    return new DashboardStatusPoll(m_bindings, period, std::move(stillWanted), parent);
}

InstallationFolderFlow *
ScreenFlows::newInstallationFolderFlow(BusCliCubit *busCli, std::function<bool()> stillWanted,
                                       std::function<std::optional<ServiceChangeGuard::Pass>()> claimServiceChange,
                                       QObject *parent) const
{
    // The installation flow also receives the caller's bus CLI cubit and stillWanted check,
    // forwarded as given.
    return new InstallationFolderFlow(m_bindings, busCli, m_pathStyle, std::move(stillWanted),
                                      std::move(claimServiceChange), parent);
}

KepwareFileFlows *ScreenFlows::newKepwareFileFlows(TamsoCoreCubit *devices, FileQuestions *questions,
                                                   QObject *parent) const
{
    // The device cubit and the file questions come from the caller; only the bindings come from
    // here.
    return new KepwareFileFlows(devices, questions, m_bindings, parent);
}

SupportBundleFlow *ScreenFlows::newSupportBundleFlow(SupportBundleQuestions *questions, QObject *parent) const
{
    return new SupportBundleFlow(m_bindings, questions, parent);
}

// Both take the bindings by value: the task does not need this object.
QCoro::Task<BootDecision> ScreenFlows::firstScreen() const
{
    return decideFirstScreen(m_bindings, m_pathStyle);
}

QCoro::Task<ToolReadyNextStep> ScreenFlows::toolReadyNextStep() const
{
    return findToolReadyNextStep(m_bindings);
}

DnsPortSettings ScreenFlows::dnsPortSettings() const
{
    // Only the secure storage of the bindings is passed on.
    return DnsPortSettings(m_bindings.secureStorage);
}

FleetSettingsStore ScreenFlows::fleetSettingsStore() const
{
    return FleetSettingsStore(m_bindings);
}

const AppSettings *ScreenFlows::settings() const
{
    // Returns the pointer held in the bindings, so every call returns the same object.
    return m_bindings.settings;
}

AppLog *ScreenFlows::operationLog() const
{
    return m_bindings.appLog;
}

FleetReporter *ScreenFlows::fleetReporter() const
{
    return m_bindings.fleetReporter;
}

SingleInstanceManager *ScreenFlows::instanceManager() const
{
    return m_bindings.instanceManager;
}

RunningWork *ScreenFlows::runningWork() const
{
    return m_bindings.runningWork;
}
