/*
 * Builds the core-service login dialog on an overlay card and waits for it to close. Each call
 * creates a fresh dialog with empty phone and password fields. The Login button's lambda checks
 * the trimmed texts and, when both are filled, stores them in a local optional and accepts; Cancel
 * rejects. The coroutine returns that optional, so any close other than a successful Login yields
 * nothing.
 */
#include "home/presentation/dns_port/CoreLoginDialog.h"

#include "home/presentation/ObjectNames.h"
#include "home/presentation/dns_port/DnsPortObjectNames.h"
#include "home/presentation/widgets/OverlayDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Adds a caption above a line edit. The buddy link lets the caption's mnemonic move focus to the
// field, and the caption's text also becomes the field's accessible name.
QLineEdit *addField(OverlayDialog *dialog, const QString &label, const QString &hint, const char *objectName)
{
    auto *caption = new QLabel(label, dialog);
    caption->setObjectName(QLatin1String(DnsPortObjectNames::loginFieldLabel));
    auto *field = new QLineEdit(dialog);
    field->setObjectName(QLatin1String(objectName));
    field->setPlaceholderText(hint);
    field->setAccessibleName(label);
    caption->setBuddy(field);
    dialog->content()->addWidget(caption);
    dialog->content()->addWidget(field);
    return field;
}

} // namespace

QCoro::Task<std::optional<LoginRequestModel>> askForCoreLogin(QWidget *context, ScreenContext screen)
{
    auto *dialog = new OverlayDialog(context);
    dialog->setObjectName(QLatin1String(DnsPortObjectNames::loginDialog));
    dialog->setAccessibleName(QStringLiteral("Login Required"));
    // The width is fixed, so the wrapped notice and prompt break to fit 420 pixels.
    dialog->setFixedWidth(420);
    // Only the press beside the card is turned off. Escape still closes the dialog, which ends
    // like Cancel with nothing entered.
    dialog->setDismissOnShadePress(false);

    auto *title = new QLabel(QStringLiteral("Login Required"), dialog);
    title->setObjectName(QLatin1String(ObjectNames::dialogTitle));
    dialog->content()->addWidget(title);

    // The failure notice is fixed text, shown on every opening; no message from the failure itself
    // reaches the dialog.
    auto *errorBox = new QLabel(QStringLiteral("Login tamso core failed"), dialog);
    errorBox->setObjectName(QLatin1String(DnsPortObjectNames::loginErrorBox));
    errorBox->setWordWrap(true);
    dialog->content()->addWidget(errorBox);

    auto *prompt = new QLabel(QStringLiteral("Please enter your credentials to continue:"), dialog);
    prompt->setObjectName(QLatin1String(DnsPortObjectNames::loginPrompt));
    prompt->setWordWrap(true);
    dialog->content()->addWidget(prompt);

    QLineEdit *phone = addField(dialog, QStringLiteral("Phone Number"), QStringLiteral("Enter your phone number"),
                                DnsPortObjectNames::loginPhoneEdit);
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    QLineEdit *password = addField(dialog, QStringLiteral("Password"), QStringLiteral("Enter your password"),
                                   DnsPortObjectNames::loginPasswordEdit);
    password->setEchoMode(QLineEdit::Password);
    password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QLatin1String(DnsPortObjectNames::loginCancelButton));
    auto *login = new QPushButton(QStringLiteral("Login"), dialog);
    login->setObjectName(QLatin1String(DnsPortObjectNames::loginButton));
    login->setProperty("tone", QStringLiteral("primary"));
    // Login is the default button and is drawn in the primary tone; Cancel is plain.
    login->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(login);
    dialog->content()->addLayout(buttons);

    // The waiting coroutine, and so `entered`, lives until the dialog closes.
    std::optional<LoginRequestModel> entered;
    QObject::connect(cancel, &QPushButton::clicked, dialog, &OverlayDialog::reject);
    // `screen` is captured by copy to post the warning. `entered` is captured by reference and is
    // written only just before accept().
    QObject::connect(login, &QPushButton::clicked, dialog, [dialog, phone, password, screen, &entered] {
        const QString phoneNumber = phone->text().trimmed();
        // Because of trimming, a password of only spaces counts as empty and is refused, and
        // spaces at either end of a real password are dropped.
        const QString secret = password->text().trimmed();
        if (phoneNumber.isEmpty() || secret.isEmpty()) {
            screen.showWarning(QStringLiteral("Please enter phone number and password"));
            // Returning without accept() keeps the dialog open with the fields as typed.
            return;
        }
        entered = LoginRequestModel{phoneNumber, secret};
        dialog->accept();
    });

    co_await OverlayDialog::exec(dialog);
    co_return entered;
}
