/*
 * Builds an overlay card with a title, an optional selectable message and a right-aligned row of
 * buttons, then waits for the card to close. Each button's lambda writes its result into a local
 * of the waiting coroutine, so the task yields the pressed button's value, or -1 for any other
 * close. showInformationDialog is a one-button wrapper that waits for the close and drops the
 * result.
 */
#include "home/presentation/dialogs/MessageDialog.h"

#include "home/presentation/ObjectNames.h"
#include "home/presentation/widgets/OverlayDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QCoro::Task<int> showMessageDialog(QWidget *context, MessageDialogOptions options)
{
    auto *dialog = new OverlayDialog(context);
    dialog->setObjectName(options.objectName);
    dialog->setAccessibleName(options.title);
    dialog->setMinimumWidth(360);
    dialog->setMaximumWidth(520);
    // Both the shade press and Escape follow the same flag.
    dialog->setDismissOnShadePress(options.dismissible);
    dialog->setDismissOnEscape(options.dismissible);

    auto *title = new QLabel(options.title, dialog);
    title->setObjectName(QLatin1String(ObjectNames::dialogTitle));
    title->setWordWrap(true);
    dialog->content()->addWidget(title);

    if (!options.text.isEmpty()) {
        auto *text = new QLabel(options.text, dialog);
        text->setObjectName(QLatin1String(ObjectNames::dialogMessage));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        dialog->content()->addWidget(text);
    }

    // Only a button sets the choice: a dismissed dialog yields -1.
    int chosen = -1;
    auto *row = new QHBoxLayout;
    // The stretch before the buttons pushes them to the right edge.
    row->addStretch();
    for (const DialogButton &choice : std::as_const(options.buttons)) {
        auto *button = new QPushButton(choice.text, dialog);
        if (!choice.tone.isEmpty())
            button->setProperty("tone", choice.tone);
        button->setDefault(choice.isDefault);
        // Copied out so the lambda captures a plain int rather than the loop's element.
        const int result = choice.result;
        // The waiting coroutine, and so `chosen`, lives until the dialog closes.
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, result, &chosen] {
            chosen = result;
            // done() gets the same value as the dialog's own result code, but the coroutine
            // returns `chosen`, which stays -1 for every close that is not a button.
            dialog->done(result);
        });
        row->addWidget(button);
    }
    dialog->content()->addLayout(row);
    // The card is placed at its preferred size, which does not count the
    // lines of wrapped text: fix its width and make room for those lines.
    dialog->ensurePolished();
    // Example: a preferred width of 300 becomes 360, one of 600 becomes 520, and one of 450 stays
    // 450.
    const int width = qBound(dialog->minimumWidth(), dialog->sizeHint().width(), dialog->maximumWidth());
    dialog->setFixedWidth(width);
    if (dialog->hasHeightForWidth())
        dialog->setMinimumHeight(dialog->heightForWidth(width));

    co_await OverlayDialog::exec(dialog);
    co_return chosen;
}

QCoro::Task<> showInformationDialog(QWidget *context, QString objectName, QString title, QString text, bool dismissible)
{
    MessageDialogOptions options;
    options.objectName = std::move(objectName);
    options.title = std::move(title);
    options.text = std::move(text);
    // Result 1 is never read, because the caller only waits for the dialog to close.
    options.buttons = {DialogButton{QStringLiteral("OK"), 1, QStringLiteral("primary"), true}};
    options.dismissible = dismissible;
    co_await showMessageDialog(context, std::move(options));
}
