/*
 * Shows the bus tool being prepared as a status line, a progress bar and a spinner, all driven by
 * the shell's BusCliCubit. The constructor builds a centred column, renders the cubit's current
 * state and subscribes to its changes, then queues start for the next turn of the event loop.
 * start runs at most once per instance: it takes a service-change pass or sends the operator to
 * "/setting", then awaits the download. Each later state change is rendered, and then either moves
 * the wizard on, opens the non-empty folder dialog or shows a failure notice.
 */
#include "home/presentation/installation_prepare/InstallationPrepareScreen.h"

#include "home/logic/bus_cli/BusCliCubit.h"
#include "home/presentation/dialogs/MessageDialog.h"
#include "home/presentation/installation_prepare/InstallationPrepareObjectNames.h"
#include "home/presentation/setting/InstallProgress.h"
#include "home/presentation/setting/ToolReadyNextStep.h"
#include "home/presentation/theme/Theme.h"
#include "home/presentation/widgets/NoticeBar.h"
#include "home/presentation/widgets/Spinner.h"
#include "home/presentation/widgets/StillShown.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kPreparingText = QStringLiteral("Preparing Tamso CLI...");
const QString kNonEmptyFolderTitle = QStringLiteral("Thư mục cài đặt");
const QString kNonEmptyFolderText = QStringLiteral("Thư mục đã tồn tại và không rỗng (bản cài cũ). Chọn thư mục khác "
                                                   "từ màn hình cài đặt hoặc xử lý nội dung thư mục.");
constexpr int kColumnMaxWidth = 400;
constexpr int kBarHeight = 8;
constexpr int kSpinnerGap = 24;
constexpr int kSpinnerDiameter = 36;

} // namespace

InstallationPrepareScreen::InstallationPrepareScreen(ScreenContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
{
    setObjectName(QLatin1String(InstallationPrepareObjectNames::screen));
    setAttribute(Qt::WA_StyledBackground);

    auto *column = new QWidget(this);
    column->setMaximumWidth(kColumnMaxWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(16);

    m_statusText = new QLabel(kPreparingText, column);
    m_statusText->setObjectName(QLatin1String(InstallationPrepareObjectNames::statusText));
    m_statusText->setAlignment(Qt::AlignCenter);
    m_statusText->setWordWrap(true);
    columnLayout->addWidget(m_statusText);

    m_bar = new QProgressBar(column);
    m_bar->setObjectName(QLatin1String(InstallationPrepareObjectNames::progressBar));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(kBarHeight);
    columnLayout->addWidget(m_bar);

    // The spacer is shortened by the layout's own spacing, so the gap between bar and spinner
    // comes to kSpinnerGap and not to the sum of both.
    columnLayout->addSpacing(kSpinnerGap - columnLayout->spacing());
    m_spinner = new Spinner(kSpinnerDiameter, Theme::appBar, 3.0, column);
    m_spinner->setObjectName(QLatin1String(InstallationPrepareObjectNames::spinner));
    m_spinner->setAccessibleName(kPreparingText);
    // The column keeps its height when the spinner is hidden.
    QSizePolicy keepSpace = m_spinner->sizePolicy();
    keepSpace.setRetainSizeWhenHidden(true);
    m_spinner->setSizePolicy(keepSpace);
    columnLayout->addWidget(m_spinner, 0, Qt::AlignHCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->addStretch();
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(column, 1);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();

    // Without a cubit the screen only shows the preparing text, and start returns early in that
    // case too, so nothing is started.
    if (m_context.busCliCubit) {
        render(m_context.busCliCubit->state());
        connect(m_context.busCliCubit, &StateHolderBase::stateChanged, this,
                &InstallationPrepareScreen::onBusCliStateChanged);
    }
    // Right after the screen is on display; not at all once it is gone.
    QTimer::singleShot(0, this, &InstallationPrepareScreen::start);
}

QCoro::Task<> InstallationPrepareScreen::start()
{
    // The flag turns repeated calls into no-ops, and a screen hidden before the queued call runs
    // does nothing.
    if (m_started || !m_context.busCliCubit || isHidden())
        co_return;
    m_started = true;
    // The preparation starts the bus services. While another flow changes
    // the services (the notice says so) the operator completes the folder
    // again on the installation folder screen.
    std::optional<ServiceChangeGuard::Pass> pass = m_context.beginServiceChange();
    if (!pass) {
        m_context.navigate(QStringLiteral("/setting"));
        co_return;
    }
    BusCliCubit *const busCli = m_context.busCliCubit; // owned by the shell, outlives the screen
    // The pass lives in this coroutine frame until the download finishes, so the service change is
    // held for the whole await. Progress and outcome arrive through stateChanged, not through this
    // call.
    co_await busCli->ensureCliDownloadedOnly();
}

void InstallationPrepareScreen::render(const BusCliState &state)
{
    // The text is the message of an InstallingBusCli state, or else the preparing text. The
    // spinner shows only while the state is neither installing nor an error, so during installing
    // the bar takes its place.
    const auto *installing = std::get_if<InstallingBusCli>(&state);
    const bool failed = std::holds_alternative<BusCliError>(state);
    const QString text = installing ? installing->message : kPreparingText;
    m_statusText->setText(text);
    m_bar->setAccessibleName(text);
    showInstallProgress(*m_bar, installing ? installing->progress : std::nullopt);
    m_spinner->setVisible(!installing && !failed);
}

void InstallationPrepareScreen::onBusCliStateChanged()
{
    // A replaced screen lingers hidden for a moment; it no longer reacts.
    if (isHidden())
        return;
    const BusCliState state = m_context.busCliCubit->state();
    render(state);
    // A ready package moves the wizard on, a non-empty folder opens its dialog, and an error shows
    // a notice for the error duration. Any other state is only rendered.
    if (std::holds_alternative<CliPackageReady>(state))
        continueWizardAfterToolReady(QPointer<QWidget>(this), m_context);
    else if (std::holds_alternative<DirectoryExistNotEmpty>(state))
        showNonEmptyFolderDialog();
    else if (const auto *error = std::get_if<BusCliError>(&state))
        m_context.showFailure(error->message, NoticeBar::kErrorDuration);
}

QCoro::Task<> InstallationPrepareScreen::showNonEmptyFolderDialog()
{
    // The guard notes whether this screen is destroyed while the dialog is awaited.
    const QPointer<InstallationPrepareScreen> self(this);
    MessageDialogOptions options;
    options.objectName = QLatin1String(InstallationPrepareObjectNames::nonEmptyFolderDialog);
    options.title = kNonEmptyFolderTitle;
    options.text = kNonEmptyFolderText;
    options.buttons = {DialogButton{QStringLiteral("Chọn thư mục"), 1, QStringLiteral("primary"), true}};
    // Its button is the only way on: this screen has no control of its own.
    options.dismissible = false;
    QCoro::Task<int> dialog = showMessageDialog(this, options);
    co_await std::move(dialog);
    // After the await the screen may be gone or hidden; the check runs through the guard before
    // any member is touched.
    if (!isStillShown(self))
        co_return;
    // Reset first: the installation folder screen must see the next
    // non-empty folder as a new state.
    m_context.busCliCubit->resetInstallationFlow();
    m_context.navigate(QStringLiteral("/setting"));
}
