#pragma once

#include <qcoro/qcorotask.h>

class AppLog;
class FileChooser;
class QWidget;

// The log panel: the operation log lines as they were when it opened (oldest
// first, joined as written, the time each arrived beside it), in a box the
// operator can scroll, select and copy from. Edits in the box stay in the
// box. A search field filters every line written, the older files' too, as
// one types; "Save log…" writes the whole log to a file and "Copy" puts what
// the box shows on the clipboard. "Hoàn thành" closes it.
namespace LogWidget {

// Opens the panel over the window of `context` and completes when it closes.
// `fileChooser` asks where "Save log…" writes; program-wide.
QCoro::Task<> show(QWidget *context, const AppLog &appLog, FileChooser *fileChooser);

} // namespace LogWidget
