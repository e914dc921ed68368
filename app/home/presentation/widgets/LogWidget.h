#pragma once

#include <qcoro/qcorotask.h>

class AppLog;
class QWidget;

// The log panel: the operation log lines as they were when it opened (oldest
// first, joined as written), in a box the operator can scroll, select and copy
// from. Edits in the box stay in the box. "Hoàn thành" closes it.
namespace LogWidget {

// Opens the panel over the window of `context` and completes when it closes.
QCoro::Task<> show(QWidget *context, const AppLog &appLog);

} // namespace LogWidget
