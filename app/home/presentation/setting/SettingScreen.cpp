#include "home/presentation/setting/SettingScreen.h"

#include "common/AppException.h"
#include "common/InstallationPathStorage.h"
#include "common/SecureStorage.h"
#include "home/data/models/AppInfor.h"
#include "home/logic/bus_cli/BusCliCubit.h"
#include "home/presentation/dialogs/AppDialog.h"
#include "home/presentation/dialogs/FileChooser.h"
#include "home/presentation/dialogs/MessageDialog.h"
#include "home/presentation/setting/InstallProgressOverlay.h"
#include "home/presentation/setting/InstallationFolder.h"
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

const QString kEmptyPathMessage = QStringLiteral("Đường dẫn cài đặt không được để trống");
const QString kNonEmptyFolderTitle = QStringLiteral("Thư mục cài đặt");
const QString kNonEmptyFolderText = QStringLiteral("Thư mục đã tồn tại và không rỗng (bản cài cũ). Chọn thư mục khác "
                                                   "hoặc xử lý nội dung trước khi tải Tamso CLI.");
constexpr int kFolderIconSize = 35;

QString failureMessage(const ResState<QVariantMap> &result)
{
    if (result.error() && !result.error()->message.isEmpty())
        return result.error()->message;
    return QStringLiteral("The installation records could not be stored");
}

// Stores the CLI record, then the core record; yields the failure's text, or
// nothing when both were stored. The store is program-wide.
QCoro::Task<std::optional<QString>> storeRecords(SecureStorage *storage, TamsoCliModel cli, TamsoCoreModel core)
{
    if (!storage)
        co_return std::nullopt;
    const ResState<QVariantMap> cliStored = co_await storage->saveTamsoCli(cli);
    if (cliStored.isFailed())
        co_return failureMessage(cliStored);
    const ResState<QVariantMap> coreStored = co_await storage->saveTamsoCore(core);
    if (coreStored.isFailed())
        co_return failureMessage(coreStored);
    co_return std::nullopt;
}

} // namespace

SettingScreen::SettingScreen(ScreenContext context, PathStyle pathStyle, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_pathStyle(pathStyle)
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
    const AppInfor *appInfor = m_context.bindings.appInfor;
    if (appInfor && appInfor->cliInfor)
        m_folderEdit->setText(appInfor->cliInfor->installationDir);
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

    if (m_context.busCliCubit) {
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
    const BusCliState state = m_context.busCliCubit->state();
    render(state);
    if (std::holds_alternative<CliPackageReady>(state))
        continueWhenToolReady();
    else if (std::holds_alternative<DirectoryExistNotEmpty>(state))
        showNonEmptyFolderDialog();
    else if (const auto *error = std::get_if<BusCliError>(&state))
        m_context.showFailure(error->message, NoticeBar::kErrorDuration);
}

QCoro::Task<> SettingScreen::chooseFolder()
{
    const QPointer<SettingScreen> self(this);
    FileChooser *chooser = m_context.fileChooser;
    AppInfor *appInfor = m_context.bindings.appInfor;
    if (!chooser)
        co_return;
    const QString startFolder = appInfor && appInfor->cliInfor ? appInfor->cliInfor->installationDir : QString();
    const std::optional<QString> chosen = co_await chooser->chooseFolder(this, QString(), startFolder);
    if (!isStillShown(self) || !chosen)
        co_return;
    m_folderEdit->setText(*chosen);
    // Nothing is stored until the selection is completed.
    if (appInfor)
        applyInstallationFolder(*appInfor, installationFolderFor(*chosen, m_pathStyle));
}

QCoro::Task<> SettingScreen::completeSelection()
{
    const QPointer<SettingScreen> self(this);
    BusCliCubit *cubit = m_context.busCliCubit;
    if (!cubit || m_completing || m_checkingNextStep || cubit->is<InstallingBusCli>())
        co_return;
    const QString text = m_folderEdit->text();
    if (text.trimmed().isEmpty()) {
        showErrorDialog(kEmptyPathMessage);
        co_return;
    }
    AppInfor *appInfor = m_context.bindings.appInfor;
    if (!appInfor || !appInfor->cliInfor) {
        showErrorDialog(QStringLiteral("CLI record not found"));
        co_return;
    }
    if (!appInfor->coreInfor) {
        showErrorDialog(QStringLiteral("Core record not found"));
        co_return;
    }

    m_completing = true;
    const PathStyle style = m_pathStyle;
    const QString folder = InstallationPathStorage::normalize(text, style);
    bool knownInstall = false;
    std::optional<QString> failure;
    try {
        // Asked before the marker is written, which would make every folder known.
        knownInstall = InstallationPathStorage::isKnownInstall(folder, style);
        applyInstallationFolder(*appInfor, installationFolderFor(folder, style));
        InstallationPathStorage::save(folder, style);
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (!failure) {
        QCoro::Task<std::optional<QString>> storing =
            storeRecords(m_context.bindings.secureStorage, *appInfor->cliInfor, *appInfor->coreInfor);
        failure = co_await std::move(storing);
    }
    if (!isStillShown(self))
        co_return;
    if (failure) {
        m_completing = false;
        showErrorDialog(*failure);
        co_return;
    }
    co_await cubit->ensureCliDownloadedOnly(knownInstall);
    if (!self)
        co_return;
    m_completing = false;
}

QCoro::Task<> SettingScreen::continueWhenToolReady()
{
    const QPointer<SettingScreen> self(this);
    m_checkingNextStep = true;
    QCoro::Task<> nextStep = continueWizardAfterToolReady(QPointer<QWidget>(this), m_context);
    co_await std::move(nextStep);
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
    if (!isStillShown(self))
        co_return;
    // The operator stays here and may choose another folder.
    m_context.busCliCubit->resetInstallationFlow();
}

void SettingScreen::showErrorDialog(const QString &message)
{
    if (m_context.appDialog)
        m_context.appDialog->showErrorDialog(this, message);
}
