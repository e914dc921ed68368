#pragma once

#include "common/models/LoginRequestModel.h"
#include "home/presentation/shell/ScreenContext.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// "Login Required": asks for the core service account after a failed
// sign-in. "Login" with both fields filled closes the dialog and yields the
// trimmed phone number and password; with one empty it tells so in a notice
// and stays open. "Cancel" (or Escape) yields nothing. A press beside the
// dialog does not close it. The fields start empty every time.
QCoro::Task<std::optional<LoginRequestModel>> askForCoreLogin(QWidget *context, ScreenContext screen);
