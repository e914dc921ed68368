/*
 * Builds the update dialog as an OverlayDialog with three line edits and Cancel and Save buttons,
 * and fills the edits from the stored settings in the background while the dialog is on screen.
 * fill and saveAndClose run detached and hold the dialog and the fields through QPointer, so they
 * stop without effect if the dialog goes first. Save checks the trimmed texts with isValidPortText
 * and disables itself, so a second press cannot start a second save. It then hands the values to
 * saveAndClose, which closes the dialog once the store answers and calls onUpdated only if the
 * store reported success.
 */
#include "home/presentation/widgets/DnsUpdateDialog.h"

#include "common/AppException.h"
#include "common/Console.h"
#include "home/presentation/ObjectNames.h"
#include "home/presentation/widgets/OverlayDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Adds one labelled row and uses the text as row label, placeholder and accessible name. numeric
// only hints at a digit keyboard and does not restrict what can be typed; the check happens at
// Save.
QLineEdit *addField(OverlayDialog *dialog, QFormLayout *form, const QString &text, const char *objectName, bool numeric)
{
    auto *field = new QLineEdit(dialog);
    field->setObjectName(QLatin1String(objectName));
    field->setPlaceholderText(text);
    field->setAccessibleName(text);
    if (numeric)
        field->setInputMethodHints(Qt::ImhDigitsOnly);
    form->addRow(text, field);
    return field;
}

// An absent port becomes an empty field rather than "0".
QString portText(const std::optional<int> &port)
{
    return port ? QString::number(*port) : QString();
}

QCoro::Task<> saveAndClose(QPointer<OverlayDialog> dialog, DnsPortSettings stored, DnsPortConfigModel config,
                           std::function<void()> onUpdated)
{
    QCoro::Task<bool> saving = stored.save(std::move(config));
    const bool saved = co_await std::move(saving);
    if (!dialog)
        co_return;
    // The dialog closes whether or not the save succeeded; only onUpdated depends on the result.
    dialog->accept();
    if (saved && onUpdated)
        onUpdated();
}

QCoro::Task<> fill(QPointer<OverlayDialog> dialog, DnsPortSettings stored, QPointer<QLineEdit> dns,
                   QPointer<QLineEdit> uplink, QPointer<QLineEdit> downlink)
{
    QCoro::Task<ResState<DnsPortConfigModel>> loading = stored.load();
    const ResState<DnsPortConfigModel> loaded = co_await std::move(loading);
    // If any of the four is gone, the dialog was closed or torn down during the load, and nothing
    // is written.
    if (!dialog || !dns || !uplink || !downlink)
        co_return;
    if (loaded.isFailed()) {
        Console::writeLine(QStringLiteral("❌ DnsUpdateDialog: Failed to load current config: ") +
                           (loaded.error() ? loaded.error()->message : QStringLiteral("unknown error")));
        co_return;
    }
    if (!loaded.data())
        co_return;
    // Text typed into the fields before the load finished is replaced with the stored values.
    dns->setText(loaded.data()->dns.value_or(QString()));
    uplink->setText(portText(loaded.data()->uplink));
    downlink->setText(portText(loaded.data()->downlink));
}

} // namespace

bool DnsUpdateDialog::isValidPortText(const QString &text)
{
    // toInt fails on empty or non-numeric text. For example, "0" and "65536" parse but fall
    // outside the range, while "8080" passes.
    bool isNumber = false;
    const int port = text.toInt(&isNumber);
    return isNumber && port >= 1 && port <= 65535;
}

QCoro::Task<> DnsUpdateDialog::show(QWidget *context, DnsPortSettings stored, std::function<void()> onUpdated)
{
    auto *dialog = new OverlayDialog(context);
    dialog->setObjectName(QLatin1String(ObjectNames::dnsUpdateDialog));
    dialog->setAccessibleName(QStringLiteral("Update DNS Configuration"));
    dialog->setFixedWidth(420);

    auto *title = new QLabel(QStringLiteral("Update DNS Configuration"), dialog);
    title->setObjectName(QLatin1String(ObjectNames::dialogTitle));
    dialog->content()->addWidget(title);

    auto *form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    QLineEdit *dns = addField(dialog, form, QStringLiteral("DNS"), ObjectNames::dnsUpdateDnsEdit, false);
    QLineEdit *uplink =
        addField(dialog, form, QStringLiteral("Internet Uplink Port"), ObjectNames::dnsUpdateUplinkEdit, true);
    QLineEdit *downlink =
        addField(dialog, form, QStringLiteral("Downlink Port"), ObjectNames::dnsUpdateDownlinkEdit, true);
    dialog->content()->addLayout(form);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QLatin1String(ObjectNames::dnsUpdateCancelButton));
    auto *save = new QPushButton(QStringLiteral("Save"), dialog);
    save->setObjectName(QLatin1String(ObjectNames::dnsUpdateSaveButton));
    save->setProperty("tone", QStringLiteral("primary"));
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    dialog->content()->addLayout(buttons);

    QObject::connect(cancel, &QPushButton::clicked, dialog, &OverlayDialog::reject);
    // The dialog is the connection context, so this handler runs only while the dialog lives; it
    // captures the field pointers and the stored settings by copy.
    QObject::connect(save, &QPushButton::clicked, dialog, [=] {
        const QString host = dns->text().trimmed();
        const QString uplinkText = uplink->text().trimmed();
        const QString downlinkText = downlink->text().trimmed();
        // Invalid input is ignored without a message, and the dialog stays open so it can be
        // corrected.
        if (host.isEmpty() || !isValidPortText(uplinkText) || !isValidPortText(downlinkText))
            return;
        save->setEnabled(false);
        saveAndClose(dialog, stored, DnsPortConfigModel{host, uplinkText.toInt(), downlinkText.toInt()}, onUpdated);
    });

    // fill starts before exec so the fields load while the dialog is shown. show completes only
    // when the dialog finishes: on Cancel, or after the store has answered a Save.
    fill(dialog, stored, dns, uplink, downlink);
    co_await OverlayDialog::exec(dialog);
}
