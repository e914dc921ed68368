#pragma once

#include "home/presentation/shell/ScreenContext.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

// What both installation screens do once the tool is ready: they go where
// findToolReadyNextStep says, "/dns_port" when the database and data services
// already run, otherwise "/service_ports" (which then goes on to the DNS
// screen). An unusable public.toml is shown in an error dialog titled "Invalid
// configuration" and the screen stays. Nothing happens once `screen` is no
// longer shown.
QCoro::Task<> continueWizardAfterToolReady(QPointer<QWidget> screen, ScreenContext context);
