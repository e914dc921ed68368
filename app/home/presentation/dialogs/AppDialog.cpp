/*
 * Builds the error dialog as an OverlayDialog over `context` and awaits its close. Every label and
 * the button are parented to the dialog, so they go with it. The title and OK button carry a
 * "tone" property set to "failure", a dynamic property that style sheets can select on.
 */
#include "home/presentation/dialogs/AppDialog.h"

#include "home/presentation/ObjectNames.h"
#include "home/presentation/widgets/OverlayDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QCoro::Task<> AppDialog::showErrorDialog(QWidget *context, QString message, QString title,
                                         std::optional<QString> path) const
{
    auto *dialog = new OverlayDialog(context);
    dialog->setObjectName(QLatin1String(ObjectNames::errorDialog));
    dialog->setAccessibleName(title);
    dialog->setFixedWidth(400);
    dialog->setMaximumHeight(500);
    dialog->setDismissOnShadePress(true);

    auto *icon = new QLabel(dialog);
    icon->setPixmap(QIcon(QStringLiteral(":/ui/icons/error.svg")).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    icon->setAccessibleName(QStringLiteral("Error"));
    dialog->content()->addWidget(icon);

    auto *titleLabel = new QLabel(title, dialog);
    titleLabel->setObjectName(QLatin1String(ObjectNames::dialogTitle));
    titleLabel->setProperty("tone", QStringLiteral("failure"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    dialog->content()->addWidget(titleLabel);

    auto *messageLabel = new QLabel(message, dialog);
    messageLabel->setObjectName(QLatin1String(ObjectNames::dialogMessage));
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setWordWrap(true);
    // Message and path are selectable with the mouse, so the operator can copy them.
    messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dialog->content()->addWidget(messageLabel);

    // Added only when a path is given, so an absent path leaves no empty label.
    if (path) {
        auto *pathLabel = new QLabel(QStringLiteral("Đường dẫn: ") + *path, dialog);
        pathLabel->setObjectName(QLatin1String(ObjectNames::dialogPath));
        pathLabel->setWordWrap(true);
        pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        dialog->content()->addWidget(pathLabel);
    }

    auto *ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QLatin1String(ObjectNames::dialogOkButton));
    ok->setProperty("tone", QStringLiteral("failure"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &OverlayDialog::accept);
    dialog->content()->addWidget(ok, 0, Qt::AlignHCenter);

    // Resumes once the dialog has closed. Its result is not read, since OK, Escape and a press
    // outside all simply end it.
    co_await OverlayDialog::exec(dialog);
}
