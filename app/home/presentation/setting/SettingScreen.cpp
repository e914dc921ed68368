/*
 * Drives the installation folder step. The field starts with the folder the InstallationFolderFlow
 * recorded; the folder button asks the FileChooser and passes the answer to the flow; "Hoàn thành"
 * or Enter asks the flow to complete with the field's text. From then on the bus CLI cubit's state
 * steers the screen: installing shows the overlay and disables the button, a ready package hands
 * off to continueWizardAfterToolReady, a non-empty folder shows a dialog and resets the flow, and
 * an error shows a failure notice. A QPointer is checked after each await, so a replaced or
 * deleted screen does not act on the result.
 */
#include "home/presentation/setting/SettingScreen.h"

#include "home/logic/bus_cli/BusCliCubit.h"
#include "home/logic/installation/InstallationFolderFlow.h"
#include "home/presentation/dialogs/AppDialog.h"
#include "home/presentation/dialogs/FileChooser.h"
#include "home/presentation/dialogs/MessageDialog.h"
#include "home/presentation/setting/InstallProgressOverlay.h"
#include "home/presentation/setting/SettingObjectNames.h"
#include "home/presentation/setting/ToolReadyNextStep.h"
#include "home/presentation/widgets/InitialFocus.h"
#include "home/presentation/widgets/NoticeBar.h"
#include "home/presentation/widgets/StillShown.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace {

const QString kNonEmptyFolderTitle = QStringLiteral("Thư mục cài đặt");
const QString kNonEmptyFolderText = QStringLiteral("Thư mục đã tồn tại và không rỗng (bản cài cũ). Chọn thư mục khác "
                                                   "hoặc xử lý nội dung trước khi tải Tamso CLI.");
constexpr int kFolderIconSize = 35;

} // namespace

SettingScreen::SettingScreen(ScreenContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
{
    setObjectName(QLatin1String(SettingObjectNames::screen));
    setAttribute(Qt::WA_StyledBackground);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(48, 40, 48, 40);
    layout->setSpacing(20);

    auto *heading = new QLabel(QStringLiteral("Chọn đường dẫn"), this);
    heading->setObjectName(QLatin1String(SettingObjectNames::heading));
    layout->addWidget(heading);

    auto *folderRow = new QHBoxLayout;
    folderRow->setSpacing(12);
    m_folderEdit = new QLineEdit(this);
    m_folderEdit->setObjectName(QLatin1String(SettingObjectNames::folderEdit));
    m_folderEdit->setAccessibleName(QStringLiteral("Đường dẫn cài đặt"));
    // The flow's callbacks hold a QPointer rather than `this`, so they can tell when the screen is
    // gone; the service-change callback holds its own copy of the context.
    const QPointer<SettingScreen> screen(this);
    m_folderFlow = m_context.flows.newInstallationFolderFlow(
        m_context.busCliCubit, [screen] { return isStillShown(screen); },
        [context = m_context] { return context.beginServiceChange(); }, this);
    m_folderEdit->setText(m_folderFlow->recordedFolder());
    // Puts the cursor at the end of the text, so the end of a long path is the part shown.
    m_folderEdit->setCursorPosition(static_cast<int>(m_folderEdit->text().size()));
    folderRow->addWidget(m_folderEdit, 1);

    m_folderButton = new QPushButton(this);
    m_folderButton->setObjectName(QLatin1String(SettingObjectNames::folderButton));
    m_folderButton->setIcon(QIcon(QStringLiteral(":/ui/icons/open_folder.svg")));
    m_folderButton->setIconSize(QSize(kFolderIconSize, kFolderIconSize));
    m_folderButton->setAccessibleName(QStringLiteral("Chọn thư mục"));
    m_folderButton->setToolTip(QStringLiteral("Chọn thư mục"));
    m_folderButton->setAutoDefault(true);
    folderRow->addWidget(m_folderButton);
    layout->addLayout(folderRow);

    layout->addStretch();

    m_completeButton = new QPushButton(QStringLiteral("Hoàn thành"), this);
    m_completeButton->setObjectName(QLatin1String(SettingObjectNames::completeButton));
    m_completeButton->setProperty("tone", QStringLiteral("primary"));
    m_completeButton->setAutoDefault(true);
    // The fade starts at half opacity but switched off; render switches it on whenever it disables
    // the button, so a disabled button looks faded.
    m_completeFade = new QGraphicsOpacityEffect(m_completeButton);
    m_completeFade->setOpacity(0.5);
    m_completeFade->setEnabled(false);
    m_completeButton->setGraphicsEffect(m_completeFade);
    layout->addWidget(m_completeButton);

    setTabOrder(m_folderEdit, m_folderButton);
    setTabOrder(m_folderButton, m_completeButton);
    setInitialFocus(this, m_folderEdit);

    // Made after the controls, so that it lies above them.
    m_progress = new InstallProgressOverlay(this);

    connect(m_folderButton, &QPushButton::clicked, this, [this] { chooseFolder(); });
    connect(m_completeButton, &QPushButton::clicked, this, [this] { completeSelection(); });

    // Without a cubit the screen never shows progress, and completeSelection returns at once.
    if (m_context.busCliCubit) {
        // The current state is rendered once here, because stateChanged only reports later
        // changes.
        render(m_context.busCliCubit->state());
        connect(m_context.busCliCubit, &StateHolderBase::stateChanged, this, &SettingScreen::onBusCliStateChanged);
    }
}

void SettingScreen::keyPressEvent(QKeyEvent *event)
{
    // Enter completes the selection, as the main button would (the field
    // passes Enter on); a focused button takes Enter itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        completeSelection();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingScreen::render(const BusCliState &state)
{
    // `installing` is non-null only while the state is InstallingBusCli; it picks both the overlay
    // and the button's state below.
    const auto *installing = std::get_if<InstallingBusCli>(&state);
    if (installing)
        m_progress->showProgress(installing->message, installing->progress);
    else
        m_progress->hideProgress();
    // After the overlay, which disables and re-enables what it covers.
    m_completeButton->setEnabled(!installing);
    m_completeFade->setEnabled(installing != nullptr);
}

void SettingScreen::onBusCliStateChanged()
{
    // A replaced screen lingers hidden for a moment; it no longer reacts.
    if (isHidden())
        return;
    // The state is copied once, so render and the branches below act on the same value.
    const BusCliState state = m_context.busCliCubit->state();
    render(state);
    // Each change acts only on the new state. For example, CliPackageReady starts the next-step
    // lookup, which sets m_checkingNextStep so that presses are refused until the lookup ends.
    if (std::holds_alternative<CliPackageReady>(state))
        continueWhenToolReady();
    else if (std::holds_alternative<DirectoryExistNotEmpty>(state))
        showNonEmptyFolderDialog();
    else if (const auto *error = std::get_if<BusCliError>(&state))
        m_context.showFailure(error->message, NoticeBar::kErrorDuration);
}

QCoro::Task<> SettingScreen::chooseFolder()
{
    // The lookup starts at the recorded folder, not at the field's text, so an edit that was never
    // submitted does not move the dialog's starting folder.
    const QPointer<SettingScreen> self(this);
    FileChooser *chooser = m_context.fileChooser;
    if (!chooser)
        co_return;
    const QString startFolder = m_folderFlow->recordedFolder();
    const QString noTitle;
    const std::optional<QString> chosen = co_await chooser->chooseFolder(this, noTitle, startFolder);
    // A cancelled dialog (no folder) leaves the field and the flow as they were; so does a screen
    // that was replaced while the dialog was open.
    if (!isStillShown(self) || !chosen)
        co_return;
    m_folderEdit->setText(*chosen);
    m_folderFlow->choose(*chosen);
}

QCoro::Task<> SettingScreen::completeSelection()
{
    const QPointer<SettingScreen> self(this);
    BusCliCubit *cubit = m_context.busCliCubit;
    // Presses are ignored while a completion or a next-step lookup runs, or while the tool
    // installs, so no second flow starts beside the running one.
    if (!cubit || m_completing || m_checkingNextStep || cubit->is<InstallingBusCli>())
        co_return;
    m_completing = true;
    QCoro::Task<std::optional<InstallationFolderOutcome>> completing = m_folderFlow->complete(m_folderEdit->text());
    const std::optional<InstallationFolderOutcome> outcome = co_await std::move(completing);
    // A deleted screen touches no member. A hidden screen with no outcome also returns and leaves
    // m_completing set, while any outcome clears the flag even on a hidden screen.
    if (!self || (!outcome && !isStillShown(self)))
        co_return;
    m_completing = false;
    // Only a Refused outcome is shown here, as an error dialog with its text; other outcomes and
    // an empty one show nothing from this method.
    if (outcome && outcome->kind == InstallationFolderOutcome::Kind::Refused)
        showErrorDialog(outcome->text);
}

QCoro::Task<> SettingScreen::continueWhenToolReady()
{
    const QPointer<SettingScreen> self(this);
    // Set before the lookup starts, so a press made while it runs is refused by completeSelection.
    m_checkingNextStep = true;
    QCoro::Task<> nextStep = continueWizardAfterToolReady(QPointer<QWidget>(this), m_context);
    co_await std::move(nextStep);
    // Unlike the other awaits, this only checks that the screen still exists, so a hidden screen
    // still clears the flag.
    if (!self)
        co_return;
    m_checkingNextStep = false;
}

QCoro::Task<> SettingScreen::showNonEmptyFolderDialog()
{
    const QPointer<SettingScreen> self(this);
    QCoro::Task<> dialog = showInformationDialog(this, QLatin1String(SettingObjectNames::nonEmptyFolderDialog),
                                                 kNonEmptyFolderTitle, kNonEmptyFolderText);
    co_await std::move(dialog);
    // The flow is reset only when the screen still shows; a replaced screen leaves the cubit's
    // state as it is.
    if (!isStillShown(self))
        co_return;
    // The operator stays here and may choose another folder.
    m_context.busCliCubit->resetInstallationFlow();
}

void SettingScreen::showErrorDialog(const QString &message)
{
    // Without an app dialog the message is dropped without being shown.
    if (m_context.appDialog)
        m_context.appDialog->showErrorDialog(this, message);
}
