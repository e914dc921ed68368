#include "home/presentation/setting/ToolReadyNextStep.h"

#include "common/AppException.h"
#include "home/data/bus_cli/BusCliRepo.h"
#include "home/data/bus_cli/PublicTomlServiceConfig.h"
#include "home/data/models/AppInfor.h"
#include "home/presentation/dialogs/AppDialog.h"
#include "home/presentation/widgets/StillShown.h"
#include "home/data/models/ToolFolderOf.h"

#include <optional>

QCoro::Task<> continueWizardAfterToolReady(QPointer<QWidget> screen, ScreenContext context)
{
    const QString basedCmd = toolFolderOf(context.bindings.appInfor);
    const BusCliRepo repo(context.bindings);
    bool servicesRunning = false;
    std::optional<QString> failure;
    try {
        servicesRunning = co_await repo.trySkipServicePortsWhenRunning(basedCmd);
    } catch (const PublicTomlIllDefinedException &error) {
        failure = error.userMessage();
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (!isStillShown(screen))
        co_return;
    if (failure) {
        if (context.appDialog)
            context.appDialog->showErrorDialog(screen, *failure, QStringLiteral("Invalid configuration"));
        co_return;
    }
    if (servicesRunning)
        context.navigate(QStringLiteral("/dns_port"));
    else
        context.navigate(QStringLiteral("/service_ports"), QVariantMap{{QStringLiteral("nextToDns"), true}});
}
