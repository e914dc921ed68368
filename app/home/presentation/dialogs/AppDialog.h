#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

class QWidget;

// The one error dialog of the program: a red icon, the title, the message, the
// path when one is given, and "OK". Closed by "OK", Escape or a press outside
// its card.
class AppDialog
{
public:
    // Completes once the dialog has been closed. `context` is any widget of the
    // window to cover; it may be gone by the time the dialog closes.
    QCoro::Task<> showErrorDialog(QWidget *context, QString message, QString title = QStringLiteral("Lỗi"),
                                  std::optional<QString> path = std::nullopt) const;
};
