#pragma once

#include "home/presentation/shell/ScreenContext.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

// What both installation screens do once the tool is ready: when the database
// and data services already run, their ports are taken from public.toml and
// the wizard skips to "/dns_port"; otherwise it goes to "/service_ports",
// which then goes on to the DNS screen. An unusable public.toml is shown in an
// error dialog titled "Invalid configuration" and the screen stays. Nothing
// happens once `screen` is no longer shown.
QCoro::Task<> continueWizardAfterToolReady(QPointer<QWidget> screen, ScreenContext context);
