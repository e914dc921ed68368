#include "home/presentation/kepware/KepwareDeviceDialogs.h"

#include "home/data/spreadsheet/DeviceSheetRowRules.h"
#include "home/presentation/ObjectNames.h"
#include "home/presentation/kepware/KepwareDevicesObjectNames.h"
#include "home/presentation/widgets/OverlayDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace Names = KepwareDevicesObjectNames;

namespace {

OverlayDialog *newDialog(QWidget *context, const char *objectName, const QString &title)
{
    auto *dialog = new OverlayDialog(context);
    dialog->setObjectName(QLatin1String(objectName));
    dialog->setAccessibleName(title);
    dialog->setFixedWidth(420);
    auto *heading = new QLabel(title, dialog);
    heading->setObjectName(QLatin1String(ObjectNames::dialogTitle));
    dialog->content()->addWidget(heading);
    return dialog;
}

QLineEdit *addField(OverlayDialog *dialog, QFormLayout *form, const QString &label, const QString &hint,
                    const char *objectName, bool numeric)
{
    auto *field = new QLineEdit(dialog);
    field->setObjectName(QLatin1String(objectName));
    field->setPlaceholderText(hint);
    field->setAccessibleName(label);
    if (numeric)
        field->setInputMethodHints(Qt::ImhDigitsOnly);
    form->addRow(label, field);
    return field;
}

// "Cancel" and the main button, which Enter presses.
QPushButton *addButtons(OverlayDialog *dialog, const QString &mainText, const char *mainName, const char *cancelName)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QLatin1String(cancelName));
    auto *main = new QPushButton(mainText, dialog);
    main->setObjectName(QLatin1String(mainName));
    main->setProperty("tone", QStringLiteral("primary"));
    main->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(main);
    dialog->content()->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &OverlayDialog::reject);
    return main;
}

QFormLayout *newForm(OverlayDialog *dialog)
{
    auto *form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    dialog->content()->addLayout(form);
    return form;
}

// The line that says why an exported project would leave the device out;
// hidden while nothing is wrong.
QLabel *addExportWarning(OverlayDialog *dialog)
{
    auto *warning = new QLabel(dialog);
    warning->setObjectName(QLatin1String(Names::exportWarning));
    warning->setWordWrap(true);
    warning->hide();
    dialog->content()->addWidget(warning);
    return warning;
}

void showExportProblem(QLabel *warning, const std::optional<KepwareExportCheck> &check, const QString &deviceId)
{
    const std::optional<QString> problem =
        check && !deviceId.isEmpty() ? check->problemWith(deviceId) : std::nullopt;
    if (problem)
        warning->setText(QStringLiteral("This device will not be exported: ") + *problem);
    warning->setVisible(problem.has_value());
}

const QString portOutOfRange = QStringLiteral("Port must be an integer from 1 to 65535");

} // namespace

std::variant<QString, NewKepwareDevice> readNewKepwareDevice(const QString &idText, const QString &portText)
{
    const QString deviceId = idText.trimmed();
    const QString port = portText.trimmed();
    if (deviceId.isEmpty() || port.isEmpty())
        return QStringLiteral("Please fill in all fields");
    const std::optional<qint64> number = wholeNumberOf(port);
    if (!number)
        return QStringLiteral("Please enter a valid port number");
    if (*number < lowestDevicePort || *number > highestDevicePort)
        return portOutOfRange;
    return NewKepwareDevice{deviceId, static_cast<int>(*number)};
}

std::optional<int> readKepwareDevicePort(const QString &portText)
{
    const std::optional<qint64> number = wholeNumberOf(portText.trimmed());
    if (!number || *number < lowestDevicePort || *number > highestDevicePort)
        return std::nullopt;
    return static_cast<int>(*number);
}

QCoro::Task<std::optional<NewKepwareDevice>> askForNewKepwareDevice(QWidget *context, ScreenContext screen,
                                                                    std::optional<KepwareExportCheck> exportCheck)
{
    OverlayDialog *dialog = newDialog(context, Names::addDialog, QStringLiteral("Add New Device"));
    QFormLayout *form = newForm(dialog);
    QLineEdit *id = addField(dialog, form, QStringLiteral("Device ID"), QStringLiteral("e.g., T000.07"),
                             Names::addIdEdit, false);
    QLineEdit *port =
        addField(dialog, form, QStringLiteral("Port"), QStringLiteral("e.g., 40000"), Names::addPortEdit, true);
    QLabel *warning = addExportWarning(dialog);
    QObject::connect(id, &QLineEdit::textChanged, warning, [warning, exportCheck](const QString &text) {
        showExportProblem(warning, exportCheck, text.trimmed());
    });
    QPushButton *add = addButtons(dialog, QStringLiteral("Add Device"), Names::addConfirmButton, Names::addCancelButton);

    // The waiting coroutine, and so `chosen`, lives until the dialog closes.
    std::optional<NewKepwareDevice> chosen;
    QObject::connect(add, &QPushButton::clicked, dialog, [dialog, id, port, screen, &chosen] {
        const std::variant<QString, NewKepwareDevice> read = readNewKepwareDevice(id->text(), port->text());
        if (const QString *problem = std::get_if<QString>(&read)) {
            screen.showFailure(*problem);
            return;
        }
        chosen = std::get<NewKepwareDevice>(read);
        dialog->accept();
    });
    co_await OverlayDialog::exec(dialog);
    co_return chosen;
}

QCoro::Task<std::optional<int>> askForKepwareDevicePort(QWidget *context, ScreenContext screen, KepwareDevice device,
                                                        std::optional<KepwareExportCheck> exportCheck)
{
    OverlayDialog *dialog = newDialog(context, Names::editDialog, QStringLiteral("Edit device port"));
    auto *deviceId = new QLabel(device.deviceId, dialog);
    deviceId->setObjectName(QLatin1String(Names::editDeviceId));
    dialog->content()->addWidget(deviceId);
    QFormLayout *form = newForm(dialog);
    QLineEdit *port =
        addField(dialog, form, QStringLiteral("Port"), QStringLiteral("1 - 65535"), Names::editPortEdit, true);
    port->setText(QString::number(device.port));
    port->selectAll();
    showExportProblem(addExportWarning(dialog), exportCheck, device.deviceId);
    QPushButton *save = addButtons(dialog, QStringLiteral("Save"), Names::editSaveButton, Names::editCancelButton);

    std::optional<int> chosen;
    QObject::connect(save, &QPushButton::clicked, dialog, [dialog, port, screen, &chosen] {
        chosen = readKepwareDevicePort(port->text());
        if (!chosen) {
            screen.showFailure(portOutOfRange);
            return;
        }
        dialog->accept();
    });
    co_await OverlayDialog::exec(dialog);
    co_return chosen;
}

QCoro::Task<bool> confirmKepwareDeviceDeletion(QWidget *context, QString deviceId)
{
    OverlayDialog *dialog = newDialog(context, Names::deleteDialog, QStringLiteral("Delete device"));
    // A press beside the card and Escape answer no, as "Cancel" does.
    dialog->setDismissOnShadePress(true);
    auto *text = new QLabel(QStringLiteral("Are you sure you want to delete %1?").arg(deviceId), dialog);
    text->setObjectName(QLatin1String(ObjectNames::dialogMessage));
    text->setWordWrap(true);
    // The window's centring sizes the card for the text on one line; a long
    // id wraps, and every line must show.
    text->ensurePolished();
    const QMargins margins = dialog->content()->contentsMargins();
    text->setMinimumHeight(text->heightForWidth(dialog->width() - margins.left() - margins.right()));
    dialog->content()->addWidget(text);
    QPushButton *remove =
        addButtons(dialog, QStringLiteral("Delete"), Names::deleteConfirmButton, Names::deleteCancelButton);
    remove->setProperty("tone", QStringLiteral("failure"));
    // Enter alone does not delete.
    remove->setDefault(false);

    bool confirmed = false;
    QObject::connect(remove, &QPushButton::clicked, dialog, [dialog, &confirmed] {
        confirmed = true;
        dialog->accept();
    });
    co_await OverlayDialog::exec(dialog);
    co_return confirmed;
}
