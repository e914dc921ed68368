/*
 * Turns the stop question into a two-button message dialog and maps its integer result to a yes or
 * no.
 */
#include "home/presentation/dialogs/StopQuestion.h"

#include "home/presentation/dialogs/MessageDialog.h"

namespace {
constexpr int kCancel = 0;
constexpr int kStop = 1;
} // namespace

QCoro::Task<bool> askToStop(QWidget *context, QString objectName, QString title, QString text)
{
    MessageDialogOptions options;
    options.objectName = std::move(objectName);
    options.title = std::move(title);
    options.text = std::move(text);
    options.buttons = {DialogButton{QStringLiteral("Cancel"), kCancel, QString(), true},
                       DialogButton{QStringLiteral("Stop"), kStop, QStringLiteral("failure"), false}};
    const int answer = co_await showMessageDialog(context, std::move(options));
    // Escape or a press beside the card yields -1, which is not kStop, so it reads as no.
    co_return answer == kStop;
}
