#pragma once

#include "bindings/AppBindings.h"
#include "common/PathStyle.h"
#include "home/logic/boot/BootRouting.h"
#include "home/logic/bus_cli/ServiceChangeGuard.h"
#include "home/logic/dns_connection/DnsPortSettings.h"
#include "home/logic/fleet/FleetSettingsStore.h"
#include "home/logic/installation/ToolReadyNextStep.h"
#include "home/logic/tamso/TamsoCubit.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class AppLog;
class AppSettings;
class BusCliCubit;
class DashboardStatusPoll;
class DnsConnectionCubit;
class DnsPortFlow;
class DnsPortQuestions;
class FileQuestions;
class FleetReporter;
class InstallationFolderFlow;
class KepwareFileFlows;
class QObject;
class RunningWork;
class ServicePortsFlow;
class ServicePortsQuestions;
class SingleInstanceManager;
class SupportBundleFlow;
class SupportBundleQuestions;
class TamsoCoreCubit;

// What the window is given from the layers below it: the makers of the state
// holders and of each screen's flows, and the program-wide objects a screen
// shows. The composition root builds one from the program's bindings; the
// window and its screens never hold the bindings, a repository or the store
// themselves, so what they may do is what this offers. A cheap value.
class ScreenFlows
{
public:
    // Without bindings every maker still works, on nothing stored and nothing to run.
    ScreenFlows();
    explicit ScreenFlows(AppBindings bindings, PathStyle pathStyle = nativePathStyle());

    // The state holders the window owns.
    TamsoCubit *newTamsoCubit(TamsoCubit::Options options, QObject *parent) const;
    BusCliCubit *newBusCliCubit(QObject *parent) const;
    TamsoCoreCubit *newTamsoCoreCubit(QObject *parent) const;
    DnsConnectionCubit *newDnsConnectionCubit(QObject *parent) const;

    // The screens' flows. `stillWanted` tells whether the operator is still
    // on the screen that started the flow.
    ServicePortsFlow *newServicePortsFlow(ServicePortsQuestions *questions, QObject *parent) const;
    // `claimServiceChange` claims the one flow that may change the services.
    DnsPortFlow *newDnsPortFlow(DnsPortQuestions *questions,
                                std::function<std::optional<ServiceChangeGuard::Pass>()> claimServiceChange,
                                QObject *parent) const;
    DashboardStatusPoll *newDashboardStatusPoll(std::chrono::milliseconds period, std::function<bool()> stillWanted,
                                                QObject *parent) const;
    InstallationFolderFlow *
    newInstallationFolderFlow(BusCliCubit *busCli, std::function<bool()> stillWanted,
                              std::function<std::optional<ServiceChangeGuard::Pass>()> claimServiceChange,
                              QObject *parent) const;
    KepwareFileFlows *newKepwareFileFlows(TamsoCoreCubit *devices, FileQuestions *questions, QObject *parent) const;
    SupportBundleFlow *newSupportBundleFlow(SupportBundleQuestions *questions, QObject *parent) const;

    // The first screen after the local sign-in (see decideFirstScreen).
    QCoro::Task<BootDecision> firstScreen() const;
    // Where the installation wizard goes once the tool is ready.
    QCoro::Task<ToolReadyNextStep> toolReadyNextStep() const;
    DnsPortSettings dnsPortSettings() const;
    FleetSettingsStore fleetSettingsStore() const;

    // Program-wide objects; null where a test leaves them out.
    const AppSettings *settings() const;
    AppLog *operationLog() const;
    FleetReporter *fleetReporter() const;
    SingleInstanceManager *instanceManager() const;
    RunningWork *runningWork() const;

private:
    AppBindings m_bindings;
    PathStyle m_pathStyle;
};
