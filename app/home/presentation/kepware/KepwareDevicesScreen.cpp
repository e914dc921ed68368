/*
 * Builds the Kepware devices screen as a title bar, a wrapping row of actions and a stacked
 * content area with loading, error, empty and list pages, then follows TamsoCoreCubit's state.
 * Each state change goes first to render, which picks the page and keeps the last loaded list, and
 * then to react, which turns outcome states into notices, keeps the selection in step and reloads
 * after a success. Group cards are rebuilt only when the list's generation moves. Add, edit and
 * delete await a dialog and call the cubit only while the screen is still shown.
 */
#include "home/presentation/kepware/KepwareDevicesScreen.h"

#include "home/logic/kepware/KepwareDeviceGrouping.h"
#include "home/logic/kepware/KepwareFileFlows.h"
#include "home/logic/tamso_core/KepwareDeviceNotice.h"
#include "home/logic/tamso_core/TamsoCoreCubit.h"
#include "home/presentation/kepware/KepwareDeviceDialogs.h"
#include "home/presentation/kepware/KepwareDevicesObjectNames.h"
#include "home/presentation/kepware/KepwareGroupCard.h"
#include "home/presentation/kepware/KepwareScreenQuestions.h"
#include "home/presentation/kepware/KepwareWorkOverlay.h"
#include "home/presentation/theme/Theme.h"
#include "home/presentation/widgets/DnsConnectionStatus.h"
#include "home/presentation/widgets/InitialFocus.h"
#include "home/presentation/widgets/Spinner.h"
#include "home/presentation/widgets/StillShown.h"
#include "home/presentation/widgets/WrappingRow.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace Names = KepwareDevicesObjectNames;

namespace {

// Failures the state holder reports stay a little longer than other notices.
constexpr std::chrono::milliseconds kHolderFailureDuration{5000};

QLabel *newLabel(QWidget *parent, const char *objectName, const QString &text = QString())
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(objectName));
    return label;
}

QLabel *iconLabel(QWidget *parent, const QString &icon, int size)
{
    auto *label = new QLabel(parent);
    label->setPixmap(QIcon(icon).pixmap(size, size));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton *actionButton(QWidget *parent, const char *objectName, const QString &text, const QString &icon)
{
    auto *button = new QPushButton(QIcon(icon), text, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setIconSize(QSize(18, 18));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// The order matters: m_actions and the pages must exist before the first render, which hides the
// actions and switches pages, and m_fileQuestions must exist before the file flows receive its raw
// pointer. Without a cubit, TamsoCoreInitial is rendered: it is neither loading, failed nor
// loaded, so showDeviceList runs with the empty m_devices and the empty page is shown.
KepwareDevicesScreen::KepwareDevicesScreen(ScreenContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
{
    setObjectName(QLatin1String(Names::screen));
    setAttribute(Qt::WA_StyledBackground);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(14);
    layout->addWidget(buildTitleBar());
    m_actions = buildActions();
    layout->addWidget(m_actions);

    m_content = new QStackedWidget(this);
    m_loadingPage = buildLoadingPage();
    m_errorPage = buildErrorPage();
    m_emptyPage = buildEmptyPage();
    // buildListPage returns its QScrollArea typed as QWidget; the cast recovers it for the scroll
    // bar and setWidget calls in showDeviceList.
    m_listPage = static_cast<QScrollArea *>(buildListPage());
    // The first page added, the loading page, is the one the stack shows until render chooses
    // another; after that, pages are chosen by pointer, not by index.
    for (QWidget *page : {m_loadingPage, m_errorPage, m_emptyPage, static_cast<QWidget *>(m_listPage)})
        m_content->addWidget(page);
    layout->addWidget(m_content, 1);

    m_work = new KepwareWorkOverlay(this);
    m_fileQuestions =
        std::make_unique<KepwareScreenQuestions>(this, m_context.fileChooser, m_context.flows.settings());
    m_files = m_context.flows.newKepwareFileFlows(m_context.tamsoCoreCubit, m_fileQuestions.get(), this);
    // The file flows' state drives the work overlay alone; their outcomes reach the screen through
    // finishFileWork.
    connect(m_files, &StateHolderBase::stateChanged, this, [this] { renderFileWork(m_files->state()); });
    connect(m_files, &KepwareFileFlows::rowProgress, m_work, &KepwareWorkOverlay::setRowProgress);
    // This is connected before loadStoredImport runs, so any lastImportChanged emitted there
    // already reaches the undo button.
    connect(m_files, &KepwareFileFlows::lastImportChanged, this,
            [this] { m_undoImport->setVisible(m_files->canUndoLastImport()); });
    // The last import can be taken back after a restart too.
    m_files->loadStoredImport();

    // The current state is drawn first, and only then does the screen subscribe, so this first
    // render never goes through react and raises no notice for a state published before the screen
    // existed.
    if (TamsoCoreCubit *cubit = m_context.tamsoCoreCubit) {
        render(cubit->state());
        connect(cubit, &StateHolderBase::stateChanged, this, &KepwareDevicesScreen::onStateChanged);
    } else {
        render(TamsoCoreInitial{});
    }
    // Without a cubit this does nothing, and the empty page stays.
    loadDevices();
}

// The destructor body runs before any member is destroyed, so m_fileQuestions, owned by its
// unique_ptr, is still alive while m_files is deleted.
KepwareDevicesScreen::~KepwareDevicesScreen()
{
    // The file operations ask through m_fileQuestions: they go first.
    delete m_files;
}

QWidget *KepwareDevicesScreen::buildTitleBar()
{
    auto *bar = new QFrame(this);
    bar->setObjectName(QLatin1String(Names::titleBar));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(newLabel(bar, Names::title, QStringLiteral("Danh sách thiết bị")));
    layout->addStretch();

    auto *refresh = new QToolButton(bar);
    refresh->setObjectName(QLatin1String(Names::refreshButton));
    refresh->setIcon(QIcon(QStringLiteral(":/ui/icons/refresh.svg")));
    refresh->setIconSize(QSize(22, 22));
    refresh->setToolTip(QStringLiteral("Refresh devices"));
    refresh->setAccessibleName(QStringLiteral("Refresh devices"));
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this, &KepwareDevicesScreen::loadDevices);
    // The action buttons are hidden while the devices load.
    setInitialFocus(this, refresh);
    // The title, a stretch, then refresh and the DNS badge: the stretch pushes both controls to
    // the right end of the bar.
    layout->addWidget(refresh);
    // A compact badge: left to grow, it would take the title bar's free width.
    auto *dnsStatus = new DnsConnectionStatus(m_context, bar);
    dnsStatus->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(dnsStatus, 0, Qt::AlignVCenter);
    return bar;
}

QWidget *KepwareDevicesScreen::buildActions()
{
    // The labels stay whole in a narrow window: the row wraps.
    auto *row = new WrappingRow(this);
    row->setObjectName(QLatin1String(Names::actions));

    QPushButton *add = actionButton(row, Names::addButton, QStringLiteral("Add device"),
                                    QStringLiteral(":/ui/icons/kepware_add.svg"));
    // "tone" is a dynamic property, so a style sheet can style this button apart from the other
    // actions.
    add->setProperty("tone", QStringLiteral("primary"));
    QPushButton *import = actionButton(row, Names::importButton, QStringLiteral("Import from file"),
                                       QStringLiteral(":/ui/icons/kepware_upload.svg"));
    QPushButton *downloadTemplate = actionButton(row, Names::templateButton, QStringLiteral("Download Template"),
                                                 QStringLiteral(":/ui/icons/kepware_download.svg"));
    QPushButton *sync = actionButton(row, Names::syncButton, QStringLiteral("Sync ports (JSON)"),
                                     QStringLiteral(":/ui/icons/kepware_sync.svg"));
    QPushButton *exportJson = actionButton(row, Names::exportButton, QStringLiteral("Export JSON config"),
                                           QStringLiteral(":/ui/icons/kepware_export.svg"));
    connect(add, &QPushButton::clicked, this, [this] { addDevice(); });
    connect(import, &QPushButton::clicked, this, [this] { importSpreadsheet(); });
    // The local button named downloadTemplate hides the member function of the same name, so the
    // call needs this->.
    connect(downloadTemplate, &QPushButton::clicked, this, [this] { this->downloadTemplate(); });
    connect(sync, &QPushButton::clicked, this, [this] { syncPorts(); });
    connect(exportJson, &QPushButton::clicked, this, [this] { exportProject(); });
    // The order of addControl is the order of the buttons on screen; the undo button is added
    // after these, so it comes last.
    for (QPushButton *button : {add, import, downloadTemplate, sync, exportJson})
        row->addControl(button);
    // Shown only while the last import left something to take back.
    m_undoImport = actionButton(row, Names::undoImportButton, QStringLiteral("Undo last import"),
                                QStringLiteral(":/ui/icons/kepware_undo.svg"));
    // Hidden from the start; only lastImportChanged, through canUndoLastImport, shows it.
    m_undoImport->hide();
    connect(m_undoImport, &QPushButton::clicked, this, [this] { undoLastImport(); });
    row->addControl(m_undoImport);
    return row;
}

QWidget *KepwareDevicesScreen::buildLoadingPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QLatin1String(Names::loadingPage));
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(new Spinner(36, Theme::appBar, 3.0, page), 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    QLabel *text = newLabel(page, Names::loadingText, QStringLiteral("Loading devices..."));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch();
    return page;
}

QWidget *KepwareDevicesScreen::buildErrorPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QLatin1String(Names::errorPage));
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(10);
    layout->addStretch();
    layout->addWidget(iconLabel(page, QStringLiteral(":/ui/icons/error.svg"), 48));
    QLabel *heading = newLabel(page, Names::errorHeading, QStringLiteral("Error loading devices"));
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    // Why, in the holder's words: the operator can act on "please login first".
    m_errorDetail = newLabel(page, Names::errorDetail);
    m_errorDetail->setAlignment(Qt::AlignCenter);
    m_errorDetail->setWordWrap(true);
    m_errorDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_errorDetail);
    auto *retry = new QPushButton(QStringLiteral("Retry"), page);
    retry->setObjectName(QLatin1String(Names::retryButton));
    retry->setProperty("tone", QStringLiteral("primary"));
    connect(retry, &QPushButton::clicked, this, &KepwareDevicesScreen::loadDevices);
    // Shown when the core service refused the session: a retry would be
    // refused again, the login screen wins a new one.
    m_signInAgain = new QPushButton(QStringLiteral("Sign in again"), page);
    m_signInAgain->setObjectName(QLatin1String(Names::signInAgainButton));
    m_signInAgain->setProperty("tone", QStringLiteral("primary"));
    connect(m_signInAgain, &QPushButton::clicked, this, [this] { m_context.navigate(QStringLiteral("/login")); });
    // Sign in is added before Retry, so it sits above it; render shows it only for a refused
    // session.
    layout->addWidget(m_signInAgain, 0, Qt::AlignHCenter);
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

QWidget *KepwareDevicesScreen::buildEmptyPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QLatin1String(Names::emptyPage));
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(8);
    layout->addStretch();
    layout->addWidget(iconLabel(page, QStringLiteral(":/ui/icons/kepware_devices_empty.svg"), 64));
    QLabel *heading = newLabel(page, Names::emptyHeading, QStringLiteral("No devices found"));
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    QLabel *text = newLabel(page, Names::emptyText, QStringLiteral("No Kepware devices are currently available"));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch();
    return page;
}

QWidget *KepwareDevicesScreen::buildListPage()
{
    auto *page = new QScrollArea(this);
    page->setObjectName(QLatin1String(Names::listPage));
    // Resizable, so the group list set later by showDeviceList stretches to the viewport's width
    // instead of keeping its own size hint.
    page->setWidgetResizable(true);
    page->setFrameShape(QFrame::NoFrame);
    page->setAccessibleName(QStringLiteral("Devices"));
    return page;
}

// The result arrives later as cubit states, through onStateChanged; no cubit means nothing
// happens.
void KepwareDevicesScreen::loadDevices()
{
    if (m_context.tamsoCoreCubit)
        m_context.tamsoCoreCubit->getKepwareDevices();
}

void KepwareDevicesScreen::onStateChanged()
{
    // A state can arrive while the screen is no longer shown; then nothing is drawn and nothing
    // reacts.
    if (!isStillShown(QPointer<KepwareDevicesScreen>(this)))
        return;
    // A copy: a reaction may publish again (a reload), which draws its own
    // state before this call returns.
    const TamsoCoreState state = m_context.tamsoCoreCubit->state();
    render(state);
    react(state);
}

void KepwareDevicesScreen::render(const TamsoCoreState &state)
{
    // While loading, the actions row is hidden, so no file or device action can start against a
    // list that is being replaced.
    const bool loading = std::holds_alternative<ShowLoading>(state);
    m_actions->setVisible(!loading);
    if (loading) {
        m_content->setCurrentWidget(m_loadingPage);
        return;
    }
    const auto *failed = std::get_if<KepwareDevicesLoadFailed>(&state);
    const auto *refused = std::get_if<KepwareSessionRefused>(&state);
    // Only one of the two can match, as both come from the same variant; Sign in appears only when
    // the session was refused.
    if (failed || refused) {
        m_errorDetail->setText(failed ? failed->message : refused->message);
        m_signInAgain->setVisible(refused != nullptr);
        m_content->setCurrentWidget(m_errorPage);
        return;
    }
    // Only a loaded state replaces m_devices and bumps the generation. Any other state, such as
    // one that only carries a notice, reaches showDeviceList with the previous list and the same
    // generation, so the cards are not rebuilt.
    if (const auto *loaded = std::get_if<KepwareDevicesLoaded>(&state)) {
        m_devices = loaded->value();
        ++m_devicesGeneration;
    }
    showDeviceList();
}

void KepwareDevicesScreen::react(const TamsoCoreState &state)
{
    // States with no notice, such as loading or loaded, end here; only the outcome states
    // continue.
    const std::optional<KepwareDeviceNotice> notice = kepwareDeviceNoticeOf(state);
    if (!notice)
        return;
    // An import says what its rows did once, at its end.
    const bool importsRow = std::holds_alternative<KepwareDeviceCreated>(state) ||
                            std::holds_alternative<KepwareDevicePortUpdated>(state) ||
                            std::holds_alternative<KepwareDevicePortUpdateFailed>(state);
    if (importsRow && m_files->isImportingRows())
        return;
    // A port change on the selected device replaces the stored copy with the updated device; a
    // deletion of the selected device clears the selection, so no card stays marked for a device
    // that is gone.
    if (const auto *changed = std::get_if<KepwareDevicePortUpdated>(&state)) {
        if (m_selected && m_selected->deviceId == changed->value().deviceId)
            setSelected(changed->value());
    } else if (const auto *deleted = std::get_if<KepwareDeviceDeleted>(&state)) {
        if (m_selected && m_selected->deviceId == deleted->deviceId)
            setSelected(std::nullopt);
    }
    // A failure shows its notice for kHolderFailureDuration and does not reload, so the list stays
    // as it was loaded.
    if (notice->failure) {
        m_context.showFailure(notice->text, kHolderFailureDuration);
        return;
    }
    // A success reloads; the reload publishes a loading state first, so the actions hide until the
    // new list arrives.
    m_context.showSuccess(notice->text);
    loadDevices();
}

void KepwareDevicesScreen::showDeviceList()
{
    // The empty page is shown without touching m_shownGeneration, so a list that is no longer
    // empty later still has its cards built.
    if (m_devices.isEmpty()) {
        m_content->setCurrentWidget(m_emptyPage);
        return;
    }
    // Cards are rebuilt only when a new list was loaded. For example, with generation 3 shown, a
    // loaded state bumps it to 4 and the cards are rebuilt; a notice state that follows leaves it
    // at 4, and the same cards are reused.
    if (m_shownGeneration != m_devicesGeneration) {
        m_shownGeneration = m_devicesGeneration;
        // The scroll position is read before the old list is taken out and set again after the new
        // one is in, so a reload does not jump back to the top.
        const int scrolled = m_listPage->verticalScrollBar()->value();
        auto *list = new QWidget;
        list->setObjectName(QStringLiteral("kepwareGroupList"));
        auto *layout = new QVBoxLayout(list);
        layout->setContentsMargins(0, 0, 8, 0);
        layout->setSpacing(10);
        // Only the pointers are dropped here; the old cards are deleted later, and from now on
        // setSelected reaches only the new ones.
        m_groupCards.clear();
        const std::optional<QString> selectedId = selectedDeviceId();
        for (KepwareDeviceGroup &group : groupKepwareDevices(m_devices)) {
            // Groups start collapsed. Their open state is kept by group name through
            // expandedChanged, so a rebuild reopens the same groups.
            const bool expanded = m_groupExpanded.value(group.name, false);
            auto *card = new KepwareGroupCard(std::move(group), expanded, selectedId, list);
            connect(card, &KepwareGroupCard::expandedChanged, this,
                    [this](const QString &name, bool open) { m_groupExpanded.insert(name, open); });
            connect(card, &KepwareGroupCard::selectRequested, this, &KepwareDevicesScreen::select);
            connect(card, &KepwareGroupCard::editRequested, this,
                    [this](const KepwareDevice &device) { editPort(device); });
            connect(card, &KepwareGroupCard::deleteRequested, this,
                    [this](const KepwareDevice &device) { deleteDevice(device); });
            layout->addWidget(card);
            m_groupCards.append(card);
        }
        layout->addStretch();
        // The old cards may be the sender of the signal being handled.
        if (QWidget *old = m_listPage->takeWidget())
            old->deleteLater();
        m_listPage->setWidget(list);
        m_listPage->verticalScrollBar()->setValue(scrolled);
    }
    m_content->setCurrentWidget(m_listPage);
}

std::optional<QString> KepwareDevicesScreen::selectedDeviceId() const
{
    // Only the id is compared by the cards, so a selected device whose port changed stays marked.
    return m_selected ? std::optional<QString>(m_selected->deviceId) : std::nullopt;
}

void KepwareDevicesScreen::select(const KepwareDevice &device)
{
    setSelected(device);
}

void KepwareDevicesScreen::setSelected(std::optional<KepwareDevice> device)
{
    m_selected = std::move(device);
    const std::optional<QString> selectedId = selectedDeviceId();
    // Every current card gets the new id, or nullopt, and marks or unmarks its own devices.
    for (KepwareGroupCard *card : std::as_const(m_groupCards))
        card->setSelectedDevice(selectedId);
}

QCoro::Task<> KepwareDevicesScreen::addDevice()
{
    // The guard is taken before the await: the dialog can outlive the screen, and afterwards only
    // the QPointer tells whether this still exists.
    const QPointer<KepwareDevicesScreen> self(this);
    KepwareExportProblem exportProblem = m_exportWarnings.problemFinder();
    QCoro::Task<std::optional<NewKepwareDevice>> asking =
        askForNewKepwareDevice(this, m_context, std::move(exportProblem));
    const std::optional<NewKepwareDevice> device = co_await std::move(asking);
    // Nothing is sent when the screen is gone, the dialog was cancelled or there is no cubit; the
    // outcome then comes back as a state through react.
    if (!isStillShown(self) || !device || !m_context.tamsoCoreCubit)
        co_return;
    m_context.tamsoCoreCubit->createKepwareDevice(device->deviceId, device->port, false);
}

QCoro::Task<> KepwareDevicesScreen::editPort(KepwareDevice device)
{
    // device is a coroutine parameter taken by value, so it lives in the coroutine's frame and
    // stays valid across the await even after the card that emitted it has been rebuilt.
    const QPointer<KepwareDevicesScreen> self(this);
    KepwareExportProblem exportProblem = m_exportWarnings.problemFinder();
    QCoro::Task<std::optional<int>> asking =
        askForKepwareDevicePort(this, m_context, device, std::move(exportProblem));
    const std::optional<int> port = co_await std::move(asking);
    if (!isStillShown(self) || !port || !m_context.tamsoCoreCubit)
        co_return;
    m_context.tamsoCoreCubit->updateKepwareDevicePort(device.deviceId, *port, false);
}

QCoro::Task<> KepwareDevicesScreen::deleteDevice(KepwareDevice device)
{
    const QPointer<KepwareDevicesScreen> self(this);
    const bool confirmed = co_await confirmKepwareDeviceDeletion(this, device.deviceId);
    if (!isStillShown(self) || !confirmed || !m_context.tamsoCoreCubit)
        co_return;
    // The outcome arrives as a state; the screen reacts to it while it is shown.
    const QPointer<TamsoCoreCubit> cubit = m_context.tamsoCoreCubit;
    co_await cubit->deleteKepwareDevice(device.deviceId);
}
