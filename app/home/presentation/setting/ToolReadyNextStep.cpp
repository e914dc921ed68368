/*
 * Awaits the flows' next-step lookup, checks that the screen still shows, and then either shows
 * the configuration text in an error dialog on the screen or navigates. Only the service-ports
 * route receives the nextToDns argument.
 */
#include "home/presentation/setting/ToolReadyNextStep.h"

#include "home/presentation/dialogs/AppDialog.h"
#include "home/presentation/widgets/StillShown.h"

QCoro::Task<> continueWizardAfterToolReady(QPointer<QWidget> screen, ScreenContext context)
{
    using Kind = ToolReadyNextStep::Kind;
    QCoro::Task<ToolReadyNextStep> finding = context.flows.toolReadyNextStep();
    const ToolReadyNextStep next = co_await std::move(finding);
    // A screen that was replaced during the lookup gets no dialog and causes no navigation.
    if (!isStillShown(screen))
        co_return;
    switch (next.kind) {
    case Kind::InvalidConfiguration:
        if (context.appDialog)
            context.appDialog->showErrorDialog(screen, next.text, QStringLiteral("Invalid configuration"));
        break;
    case Kind::DnsPort:
        context.navigate(QStringLiteral("/dns_port"));
        break;
    case Kind::ServicePorts:
        context.navigate(QStringLiteral("/service_ports"), QVariantMap{{QStringLiteral("nextToDns"), true}});
        break;
    }
}
