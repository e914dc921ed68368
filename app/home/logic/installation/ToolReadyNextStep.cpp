/*
 * Asks the bus CLI repository, for the tool folder the records name, whether the services already
 * run; true leads to the DNS step and false to the service-port step. A badly defined public.toml
 * gives its user message and any other exception its text, and either ends as an invalid
 * configuration.
 */
#include "home/logic/installation/ToolReadyNextStep.h"

#include "common/AppException.h"
#include "home/data/bus_cli/BusCliRepo.h"
#include "home/data/bus_cli/PublicTomlServiceConfig.h"
#include "common/models/ToolFolderOf.h"

#include <optional>

QCoro::Task<ToolReadyNextStep> findToolReadyNextStep(AppBindings bindings)
{
    using Kind = ToolReadyNextStep::Kind;
    const QString basedCmd = toolFolderOf(bindings.appInfor);
    const BusCliRepo repo(bindings);
    bool servicesRunning = false;
    std::optional<QString> failure;
    try {
        servicesRunning = co_await repo.trySkipServicePortsWhenRunning(basedCmd);
    } catch (const PublicTomlIllDefinedException &error) {
        failure = error.userMessage();
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (failure)
        co_return ToolReadyNextStep{Kind::InvalidConfiguration, *failure};
    co_return ToolReadyNextStep{servicesRunning ? Kind::DnsPort : Kind::ServicePorts, {}};
}
