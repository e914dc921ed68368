/*
 * Builds the fleet settings dialog: an OverlayDialog holding FleetSettingsForm and the Close and
 * Save buttons. The form fills its fields from the reporter's current settings. On Save it gathers
 * them into FleetSettings, writes them through the FleetSettingsStore and, only when the store
 * returns no problem, hands them to the reporter's configure and refills the fields. A store
 * problem appears in the error label, while the reporting line tracks the connection. The
 * coroutines hold a QPointer to the form and check it after each await, since the form can be
 * destroyed meanwhile.
 */
#include "home/presentation/fleet/FleetSettingsDialog.h"

#include "common/DefaultFleetTopicPrefix.h"
#include "home/logic/fleet/FleetReporter.h"
#include "home/logic/fleet/FleetSettingsStore.h"
#include "home/presentation/ObjectNames.h"
#include "home/presentation/dialogs/FileChooser.h"
#include "home/presentation/fleet/FleetObjectNames.h"
#include "home/presentation/fleet/FleetReportingLine.h"
#include "home/presentation/widgets/OverlayDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace Names = FleetObjectNames;

namespace {

// The fields of the dialog and what saving them does.
class FleetSettingsForm : public QWidget
{
public:
    FleetSettingsForm(ScreenContext screen, OverlayDialog *dialog)
        : QWidget(dialog)
        , m_screen(std::move(screen))
        , m_reporter(m_screen.flows.fleetReporter())
    {
        auto *form = new QFormLayout(this);
        form->setContentsMargins(0, 0, 0, 0);
        form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);

        m_enabled = new QCheckBox(QStringLiteral("Report this panel to the site's broker"), this);
        m_enabled->setObjectName(QLatin1String(Names::enabledCheck));
        form->addRow(m_enabled);
        m_broker = addField(form, QStringLiteral("Broker address"), Names::brokerEdit,
                            QStringLiteral("mqtts://broker.example:8883"));
        m_site = addField(form, QStringLiteral("Site name"), Names::siteEdit, QStringLiteral("plant-a"));
        m_prefix = addField(form, QStringLiteral("Topic prefix"), Names::prefixEdit,
                            QLatin1String(kDefaultFleetTopicPrefix));

        m_caFile = new QLineEdit(this);
        m_caFile->setObjectName(QLatin1String(Names::caFileEdit));
        m_caFile->setAccessibleName(QStringLiteral("CA file"));
        m_caFile->setPlaceholderText(QStringLiteral("The system's certificate authorities"));
        auto *browse = new QPushButton(QStringLiteral("Browse…"), this);
        browse->setObjectName(QLatin1String(Names::caFileBrowseButton));
        auto *caRow = new QHBoxLayout;
        caRow->addWidget(m_caFile, 1);
        caRow->addWidget(browse);
        // The label's buddy is the edit, not the Browse button beside it.
        form->addRow(fieldLabel(QStringLiteral("CA file"), m_caFile), caRow);

        m_user = addField(form, QStringLiteral("User name"), Names::userEdit, QStringLiteral("Anonymous when empty"));
        // The empty hint is replaced by showSettings, which says whether a password is stored.
        m_password = addField(form, QStringLiteral("Password"), Names::passwordEdit, QString());
        m_password->setEchoMode(QLineEdit::Password);
        m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);

        // The reporter may be null; the line then shows the default state.
        form->addRow(new FleetReportingLine(m_reporter, Names::dialogStatus, this));
        m_error = new QLabel(this);
        m_error->setObjectName(QLatin1String(Names::dialogError));
        m_error->setWordWrap(true);
        // Hidden until a save returns a problem.
        m_error->hide();
        form->addRow(m_error);

        connect(browse, &QPushButton::clicked, this, [this] { chooseCaFile(); });
        showSettings();
    }

    QCoro::Task<> save()
    {
        const QPointer<FleetSettingsForm> self(this);
        // m_saving drops a second Save while the first is still awaiting the store.
        if (!m_reporter || m_saving)
            co_return;
        FleetSettings next;
        next.config.enabled = m_enabled->isChecked();
        // Text fields are trimmed, but the password is taken as typed, spaces included.
        next.config.brokerAddress = m_broker->text().trimmed();
        next.config.siteName = m_site->text().trimmed();
        next.config.topicPrefix = m_prefix->text().trimmed();
        next.config.caFile = m_caFile->text().trimmed();
        next.credentials.userName = m_user->text().trimmed();
        next.credentials.password = m_password->text();
        // An empty password field keeps the stored password of the same user.
        const FleetBrokerCredentials &stored = m_reporter->settings().credentials;
        // Example: with user "ops" stored and the field left empty, saving as "ops" keeps the
        // stored password, while saving as "other" leaves the password empty.
        if (next.credentials.password.isEmpty() && next.credentials.userName == stored.userName)
            next.credentials.password = stored.password;
        // Without a user name no password is kept, even one just typed.
        if (next.credentials.userName.isEmpty())
            next.credentials.password.clear();

        m_saving = true;
        const FleetSettingsStore store = m_screen.flows.fleetSettingsStore();
        QCoro::Task<QString> saving = store.save(next);
        const QString problem = co_await std::move(saving);
        // If the form was destroyed during the save, no member is touched.
        if (!self)
            co_return;
        // The flag is cleared before the result is shown, so a failed save can be retried.
        m_saving = false;
        m_error->setText(problem);
        m_error->setVisible(!problem.isEmpty());
        // The reporter is checked again because the QPointer may have become null during the
        // await.
        if (!problem.isEmpty() || !m_reporter)
            co_return;
        // The reporter is configured only after the store succeeded; showSettings then refills the
        // fields, empties the password field and updates its hint.
        m_reporter->configure(next);
        showSettings();
        m_screen.showSuccess(QStringLiteral("Fleet settings saved"));
    }

private:
    QLabel *fieldLabel(const QString &text, QWidget *buddy)
    {
        auto *label = new QLabel(text, this);
        label->setObjectName(QLatin1String(Names::fieldLabel));
        label->setBuddy(buddy);
        return label;
    }

    // The label text doubles as the field's accessible name.
    QLineEdit *addField(QFormLayout *form, const QString &label, const char *objectName, const QString &hint)
    {
        auto *field = new QLineEdit(this);
        field->setObjectName(QLatin1String(objectName));
        field->setAccessibleName(label);
        field->setPlaceholderText(hint);
        form->addRow(fieldLabel(label, field), field);
        return field;
    }

    void showSettings()
    {
        if (!m_reporter)
            return;
        const FleetSettings &settings = m_reporter->settings();
        m_enabled->setChecked(settings.config.enabled);
        m_broker->setText(settings.config.brokerAddress);
        m_site->setText(settings.config.siteName);
        m_prefix->setText(settings.config.topicPrefix);
        m_caFile->setText(settings.config.caFile);
        m_user->setText(settings.credentials.userName);
        // A stored password is never put in the field; only the placeholder says whether one
        // exists.
        m_password->clear();
        m_password->setPlaceholderText(settings.credentials.password.isEmpty()
                                           ? QStringLiteral("Password")
                                           : QStringLiteral("Stored; type a new one to replace it"));
    }

    QCoro::Task<> chooseCaFile()
    {
        const QPointer<FleetSettingsForm> self(this);
        FileChooser *chooser = m_screen.fileChooser;
        if (!chooser)
            co_return;
        // Browsing starts in the home directory when the field is empty, otherwise at the path
        // already entered.
        const QString start = m_caFile->text().isEmpty() ? QDir::homePath() : m_caFile->text();
        QCoro::Task<std::optional<QString>> asking = chooser->chooseFileToOpen(
            this, QStringLiteral("CA file"), start, QStringLiteral("Certificates (*.pem *.crt *.cer);;All files (*)"));
        const std::optional<QString> chosen = co_await std::move(asking);
        // No value means the choice was cancelled, and the field keeps its text.
        if (self && chosen)
            m_caFile->setText(*chosen);
    }

    ScreenContext m_screen;
    QPointer<FleetReporter> m_reporter;
    bool m_saving = false;
    QCheckBox *m_enabled = nullptr;
    QLineEdit *m_broker = nullptr;
    QLineEdit *m_site = nullptr;
    QLineEdit *m_prefix = nullptr;
    QLineEdit *m_caFile = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_error = nullptr;
};

} // namespace

QCoro::Task<> showFleetSettingsDialog(QWidget *context, ScreenContext screen)
{
    auto *dialog = new OverlayDialog(context);
    dialog->setObjectName(QLatin1String(Names::settingsDialog));
    dialog->setAccessibleName(QStringLiteral("Fleet settings"));
    dialog->setFixedWidth(560);
    // A press on the shade does not close the dialog, so typed values are not lost to a stray
    // click.
    dialog->setDismissOnShadePress(false);

    auto *title = new QLabel(QStringLiteral("Fleet settings"), dialog);
    title->setObjectName(QLatin1String(ObjectNames::dialogTitle));
    dialog->content()->addWidget(title);
    auto *form = new FleetSettingsForm(screen, dialog);
    dialog->content()->addWidget(form);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("Close"), dialog);
    close->setObjectName(QLatin1String(Names::closeButton));
    auto *save = new QPushButton(QStringLiteral("Save"), dialog);
    save->setObjectName(QLatin1String(Names::saveButton));
    save->setProperty("tone", QStringLiteral("primary"));
    // As default button, Save answers Enter.
    save->setDefault(true);
    buttons->addWidget(close);
    buttons->addWidget(save);
    dialog->content()->addLayout(buttons);

    QObject::connect(close, &QPushButton::clicked, dialog, &OverlayDialog::reject);
    // The task is not awaited; m_saving in the form ignores repeat clicks while one save runs, and
    // the connection ends with the form.
    QObject::connect(save, &QPushButton::clicked, form, [form] { form->save(); });
    // Save does not close the dialog, so this returns only on Close or another rejection.
    co_await OverlayDialog::exec(dialog);
}
