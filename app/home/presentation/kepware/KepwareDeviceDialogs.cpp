/*
 * Builds the Kepware device dialogs as overlay dialogs and awaits them as coroutines. Each dialog
 * starts from newDialog, which gives the card its title and width, and then gets a form, an export
 * warning and a row with Cancel and a main button from the helpers. The add and edit dialogs read
 * their fields when the main button is pressed; bad input is reported through the screen's failure
 * notice and the dialog stays open. The three confirmations resolve through answerOf, which gives
 * true only when their main button closed the dialog. The import preview shows the plan in a
 * read-only table backed by ImportPlanModel.
 */
#include "home/presentation/kepware/KepwareDeviceDialogs.h"

#include "home/presentation/ObjectNames.h"
#include "home/presentation/kepware/KepwareDevicesObjectNames.h"
#include "home/presentation/widgets/OverlayDialog.h"

#include "home/presentation/theme/Theme.h"

#include <QAbstractTableModel>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <memory>

namespace Names = KepwareDevicesObjectNames;

namespace {

// Every dialog is 420 wide, with its title as both accessible name and first content widget.
// Callers may widen it afterwards, as the import preview does.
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

// The form row labels each field, and the same text becomes its accessible name. numeric only
// hints digits to the input method; it does not validate anything.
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
    // As the default button, the main button is pressed by Enter; callers that must not act on
    // Enter turn this off.
    main->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(main);
    dialog->content()->addLayout(row);
    // Cancel rejects without setting any result, so the dialog's chosen value stays empty or its
    // confirmation stays false.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &OverlayDialog::reject);
    return main;
}

// Opens `dialog`; true only when `confirm` closed it.
QCoro::Task<bool> answerOf(OverlayDialog *dialog, QPushButton *confirm)
{
    // The flag sits in a shared pointer so that both the connected lambda and this coroutine see
    // the same value, whichever of them ends first.
    auto confirmed = std::make_shared<bool>(false);
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, confirmed] {
        *confirmed = true;
        dialog->accept();
    });
    co_await OverlayDialog::exec(dialog);
    // Any way of closing other than the confirm button leaves the flag false.
    co_return *confirmed;
}

// "Create 1 · Change port 2 · Ignore 3 · Invalid 1 · Empty rows 1"; the
// import's summary counts the last three as ignored.
QString planCountsText(const DeviceImportPlan &plan)
{
    QStringList parts;
    // The counts always follow this fixed order, so the text reads the same way for every plan.
    for (const DeviceImportAction action : {DeviceImportAction::Create, DeviceImportAction::ChangePort,
                                            DeviceImportAction::Ignore, DeviceImportAction::Invalid})
        parts.append(QStringLiteral("%1 %2").arg(deviceImportActionName(action)).arg(plan.count(action)));
    parts.append(QStringLiteral("Empty rows %1").arg(plan.emptyRows()));
    return parts.join(QStringLiteral(" · "));
}

// The plan's lines as a table: row, device, action, detail. Rows the row
// rules pass over are shown in the warning colour.
class ImportPlanModel final : public QAbstractTableModel
{
public:
    enum Column { RowColumn, DeviceColumn, ActionColumn, DetailColumn, ColumnCount };

    ImportPlanModel(DeviceImportPlan plan, QObject *parent)
        : QAbstractTableModel(parent)
        , m_plan(std::move(plan))
    {}

    int rowCount(const QModelIndex &parent) const override
    {
        // A flat table: only the invisible root has rows, one per plan line, and no index has
        // children.
        return parent.isValid() ? 0 : static_cast<int>(m_plan.lines.size());
    }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const DeviceImportLine &line = m_plan.lines.at(index.row());
        // Invalid lines answer the foreground role with the warning colour in every column. All
        // other roles except display are empty.
        if (role == Qt::ForegroundRole && line.action == DeviceImportAction::Invalid)
            return Theme::warning;
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case RowColumn:
            return line.rowNumber;
        case DeviceColumn:
            return line.deviceId;
        case ActionColumn:
            return deviceImportActionName(line.action);
        case DetailColumn:
            return line.detailText();
        }
        // Reached only for a column outside the enumeration.
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const QStringList headings{QStringLiteral("Row"), QStringLiteral("Device"), QStringLiteral("Action"),
                                          QStringLiteral("Detail")};
        // value gives an empty string for any section past the four headings.
        return headings.value(section);
    }

private:
    DeviceImportPlan m_plan;
};

QFormLayout *newForm(OverlayDialog *dialog)
{
    auto *form = new QFormLayout;
    // Labels sit above their fields, so each field keeps the full width of the card.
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

void showExportProblem(QLabel *warning, const KepwareExportProblem &exportProblem, const QString &deviceId)
{
    // With no problem callback every device counts as exportable, and the warning stays hidden.
    const std::optional<QString> problem = exportProblem ? exportProblem(deviceId) : std::nullopt;
    if (problem)
        warning->setText(QStringLiteral("This device will not be exported: ") + *problem);
    warning->setVisible(problem.has_value());
}

} // namespace

QCoro::Task<std::optional<NewKepwareDevice>> askForNewKepwareDevice(QWidget *context, ScreenContext screen,
                                                                    KepwareExportProblem exportProblem)
{
    OverlayDialog *dialog = newDialog(context, Names::addDialog, QStringLiteral("Add New Device"));
    QFormLayout *form = newForm(dialog);
    QLineEdit *id = addField(dialog, form, QStringLiteral("Device ID"), QStringLiteral("e.g., T000.07"),
                             Names::addIdEdit, false);
    QLineEdit *port =
        addField(dialog, form, QStringLiteral("Port"), QStringLiteral("e.g., 40000"), Names::addPortEdit, true);
    QLabel *warning = addExportWarning(dialog);
    // The warning is checked against the trimmed id on every edit, and stays hidden until the
    // first edit.
    QObject::connect(id, &QLineEdit::textChanged, warning, [warning, exportProblem](const QString &text) {
        showExportProblem(warning, exportProblem, text.trimmed());
    });
    QPushButton *add = addButtons(dialog, QStringLiteral("Add Device"), Names::addConfirmButton, Names::addCancelButton);

    // The waiting coroutine, and so `chosen`, lives until the dialog closes.
    std::optional<NewKepwareDevice> chosen;
    // A failed reading shows the parser's message as a failure notice and keeps the dialog open
    // for another try. Only a good reading fills chosen and accepts.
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
    // Empty unless Add closed the dialog after a good reading.
    co_return chosen;
}

QCoro::Task<std::optional<int>> askForKepwareDevicePort(QWidget *context, ScreenContext screen, KepwareDevice device,
                                                        KepwareExportProblem exportProblem)
{
    OverlayDialog *dialog = newDialog(context, Names::editDialog, QStringLiteral("Edit device port"));
    auto *deviceId = new QLabel(device.deviceId, dialog);
    deviceId->setObjectName(QLatin1String(Names::editDeviceId));
    dialog->content()->addWidget(deviceId);
    QFormLayout *form = newForm(dialog);
    QLineEdit *port =
        addField(dialog, form, QStringLiteral("Port"), QStringLiteral("1 - 65535"), Names::editPortEdit, true);
    // The current port is filled in and selected, so typing replaces it at once.
    port->setText(QString::number(device.port));
    port->selectAll();
    // The warning is computed once from the device id, which this dialog cannot change.
    showExportProblem(addExportWarning(dialog), exportProblem, device.deviceId);
    QPushButton *save = addButtons(dialog, QStringLiteral("Save"), Names::editSaveButton, Names::editCancelButton);

    std::optional<int> chosen;
    QObject::connect(save, &QPushButton::clicked, dialog, [dialog, port, screen, &chosen] {
        // chosen is overwritten on every press, so a bad entry after a good one leaves it empty.
        // The dialog then stays open until a valid port is saved or it is cancelled.
        chosen = readKepwareDevicePort(port->text());
        if (!chosen) {
            screen.showFailure(kepwareDevicePortOutOfRange);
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
    // For example, on a card 420 wide the label is given the height its text needs at 420 minus
    // the left and right content margins.
    text->setMinimumHeight(text->heightForWidth(dialog->width() - margins.left() - margins.right()));
    dialog->content()->addWidget(text);
    QPushButton *remove =
        addButtons(dialog, QStringLiteral("Delete"), Names::deleteConfirmButton, Names::deleteCancelButton);
    // The "failure" tone replaces the primary tone that addButtons set.
    remove->setProperty("tone", QStringLiteral("failure"));
    // Enter alone does not delete.
    remove->setDefault(false);

    QCoro::Task<bool> answering = answerOf(dialog, remove);
    const bool confirmed = co_await std::move(answering);
    co_return confirmed;
}

QCoro::Task<bool> confirmKepwareImportPlan(QWidget *context, DeviceImportPlan plan)
{
    OverlayDialog *dialog = newDialog(context, Names::importPreviewDialog, QStringLiteral("Import preview"));
    dialog->setFixedWidth(680);
    auto *counts = new QLabel(planCountsText(plan), dialog);
    counts->setObjectName(QLatin1String(Names::importPreviewCounts));
    counts->setWordWrap(true);
    dialog->content()->addWidget(counts);

    auto *table = new QTableView(dialog);
    table->setObjectName(QLatin1String(Names::importPreviewTable));
    table->setAccessibleName(QStringLiteral("Rows of the sheet"));
    // The model takes the plan by move and is parented to the table, so it goes when the table
    // does.
    table->setModel(new ImportPlanModel(std::move(plan), table));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    // Row, device and action get fixed starting widths, and detail takes the rest of the 680-pixel
    // card.
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(ImportPlanModel::RowColumn, 60);
    table->setColumnWidth(ImportPlanModel::DeviceColumn, 130);
    table->setColumnWidth(ImportPlanModel::ActionColumn, 110);
    table->setMinimumHeight(300);
    dialog->content()->addWidget(table);

    QPushButton *import = addButtons(dialog, QStringLiteral("Import"), Names::importPreviewConfirmButton,
                                     Names::importPreviewCancelButton);
    // Enter alone does not send a whole sheet.
    import->setDefault(false);
    QCoro::Task<bool> answering = answerOf(dialog, import);
    const bool confirmed = co_await std::move(answering);
    co_return confirmed;
}

QCoro::Task<bool> confirmKepwareImportUndo(QWidget *context, ImportUndoQuestion question)
{
    OverlayDialog *dialog = newDialog(context, Names::undoImportDialog, QStringLiteral("Undo last import"));
    // As with deletion, a press on the shade answers no.
    dialog->setDismissOnShadePress(true);
    auto *text = new QLabel(question.text(), dialog);
    text->setObjectName(QLatin1String(ObjectNames::dialogMessage));
    text->setWordWrap(true);
    dialog->content()->addWidget(text);
    QPushButton *confirm =
        addButtons(dialog, QStringLiteral("Undo"), Names::undoImportConfirmButton, Names::undoImportCancelButton);
    confirm->setProperty("tone", QStringLiteral("failure"));
    // As with deletion, Enter alone does not undo.
    confirm->setDefault(false);
    QCoro::Task<bool> answering = answerOf(dialog, confirm);
    const bool confirmed = co_await std::move(answering);
    co_return confirmed;
}
