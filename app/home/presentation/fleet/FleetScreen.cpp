/*
 * Builds the fleet screen: a title bar with the filter, the all-sites check and Settings, a
 * reporting line with a summary, and a stacked page holding either the off explanation or the
 * panel table. Rows come from a FleetWatch that exists only while the screen is visible and feeds
 * FleetTableModel through apply and clear. A QSortFilterProxyModel sorts by SortRole and filters
 * on every column. The summary is redrawn on each model or proxy change, the page follows the
 * reporter's state, and an age timer refreshes times while the screen is shown.
 */
#include "home/presentation/fleet/FleetScreen.h"

#include "home/logic/fleet/FleetReporter.h"
#include "home/logic/fleet/FleetTableModel.h"
#include "home/logic/fleet/FleetWatch.h"
#include "home/presentation/fleet/FleetItemDelegate.h"
#include "home/presentation/fleet/FleetObjectNames.h"
#include "home/presentation/fleet/FleetReportingLine.h"
#include "home/presentation/fleet/FleetSettingsDialog.h"
#include "home/presentation/widgets/InitialFocus.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace Names = FleetObjectNames;

namespace {

// The text may be left empty and set later, as the summary's is.
QLabel *newLabel(QWidget *parent, const char *objectName, const QString &text = QString())
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(objectName));
    return label;
}

} // namespace

FleetScreen::FleetScreen(ScreenContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
{
    setObjectName(QLatin1String(Names::screen));
    setAttribute(Qt::WA_StyledBackground);

    m_model = new FleetTableModel({}, this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    // Sorting uses the model's SortRole instead of the default display role, so a column can sort
    // by a value other than the text it shows.
    m_proxy->setSortRole(FleetTableModel::SortRole);
    // A key column of -1 makes the filter match text in any column, so one string covers site,
    // host, state and version.
    m_proxy->setFilterKeyColumn(-1);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setSortCaseSensitivity(Qt::CaseInsensitive);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(10);
    // buildTitleBar must run before the connects below, because it creates m_filter and
    // m_allSites, which they use.
    layout->addWidget(buildTitleBar());

    auto *statusRow = new QHBoxLayout;
    // The reporter may be null; the line then shows the default state.
    m_status = new FleetReportingLine(m_context.flows.fleetReporter(), Names::reportingStatus, this);
    m_summary = newLabel(this, Names::summary);
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_summary);
    layout->addLayout(statusRow);

    m_table = new QTableView(this);
    m_table->setObjectName(QLatin1String(Names::table));
    m_table->setAccessibleName(QStringLiteral("Panels"));
    m_table->setModel(m_proxy);
    m_table->setItemDelegate(new FleetItemDelegate(m_table));
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(FleetTableModel::HostColumn, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setHighlightSections(false);
    // Starting widths in pixels; the user can drag them, and the last section stretches over what
    // is left.
    const QList<std::pair<int, int>> widths{{FleetTableModel::SiteColumn, 110},       {FleetTableModel::HostColumn, 140},
                                            {FleetTableModel::StateColumn, 90},       {FleetTableModel::UpdatedColumn, 100},
                                            {FleetTableModel::DatabaseColumn, 130},   {FleetTableModel::DataServiceColumn, 130},
                                            {FleetTableModel::CoreServiceColumn, 140}, {FleetTableModel::ProgramVersionColumn, 90},
                                            {FleetTableModel::ToolVersionColumn, 80}};
    for (const auto &[column, width] : widths)
        m_table->setColumnWidth(column, width);

    // renderPage picks a page by widget, not by index, so the order of the two pages does not
    // matter to it.
    m_pages = new QStackedWidget(this);
    m_offPage = buildOffPage();
    m_pages->addWidget(m_offPage);
    m_pages->addWidget(m_table);
    layout->addWidget(m_pages, 1);

    // The timer is not started here: showEvent starts it and hideEvent stops it, so ages tick only
    // while the screen is visible.
    m_ageTimer = new QTimer(this);
    m_ageTimer->setObjectName(QLatin1String(Names::ageTimer));
    m_ageTimer->setInterval(kAgeRefreshPeriod);
    connect(m_ageTimer, &QTimer::timeout, m_model, &FleetTableModel::refreshTimes);
    connect(m_model, &FleetTableModel::panelsChanged, this, &FleetScreen::renderSummary);
    connect(m_filter, &QLineEdit::textChanged, m_proxy, &QSortFilterProxyModel::setFilterFixedString);
    // Inserts, removals, resets and layout changes of the proxy all alter the shown count, so each
    // one redraws the summary.
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &FleetScreen::renderSummary);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &FleetScreen::renderSummary);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &FleetScreen::renderSummary);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &FleetScreen::renderSummary);
    // A new scope drops the current watch and its rows; a watch in the new scope is made at once
    // only if the screen is visible, otherwise showEvent makes it.
    connect(m_allSites, &QCheckBox::toggled, this, [this] {
        stopWatching();
        if (isVisible())
            watch();
    });

    // Both are drawn once here; renderPage runs again on each reporter state change, so switching
    // reporting on in the settings brings up the table.
    renderPage();
    renderSummary();
    if (FleetReporter *reporter = m_context.flows.fleetReporter())
        connect(reporter, &StateHolderBase::stateChanged, this, &FleetScreen::renderPage);
}

FleetScreen::~FleetScreen() = default;

QWidget *FleetScreen::buildTitleBar()
{
    auto *bar = new QWidget(this);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(newLabel(bar, Names::title, QStringLiteral("Fleet")));
    layout->addStretch();

    m_filter = new QLineEdit(bar);
    m_filter->setObjectName(QLatin1String(Names::filterEdit));
    m_filter->setAccessibleName(QStringLiteral("Filter panels"));
    m_filter->setPlaceholderText(QStringLiteral("Filter by site, host, state or version"));
    m_filter->setClearButtonEnabled(true);
    m_filter->setMinimumWidth(280);
    layout->addWidget(m_filter);
    // Keyboard users start on the filter, the bar is always shown.
    setInitialFocus(this, m_filter);

    m_allSites = new QCheckBox(QStringLiteral("All sites"), bar);
    m_allSites->setObjectName(QLatin1String(Names::allSitesCheck));
    layout->addWidget(m_allSites);

    auto *settings = new QPushButton(QStringLiteral("Settings"), bar);
    settings->setObjectName(QLatin1String(Names::settingsButton));
    settings->setAutoDefault(true);
    // The task openSettings returns is not awaited here.
    connect(settings, &QPushButton::clicked, this, [this] { openSettings(); });
    layout->addWidget(settings);
    return bar;
}

QWidget *FleetScreen::buildOffPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QLatin1String(Names::offPage));
    auto *layout = new QVBoxLayout(page);
    // A stretch of 1 above and 2 below puts the text about a third of the way down the page.
    layout->addStretch();
    QLabel *heading = newLabel(page, Names::offHeading, QStringLiteral("Fleet reporting is off"));
    heading->setAlignment(Qt::AlignCenter);
    QLabel *text = newLabel(page, Names::offText,
                            QStringLiteral("Turn it on in Settings to report this panel to the site's MQTT broker "
                                           "and to see every panel that reports there."));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addStretch(2);
    return page;
}

void FleetScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watch();
    // Refreshing at once updates ages that went stale while the screen was hidden, since the
    // timer's first tick is a full period away.
    m_model->refreshTimes();
    m_ageTimer->start();
}

void FleetScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Nothing is subscribed while nobody looks.
    stopWatching();
    m_ageTimer->stop();
}

void FleetScreen::watch()
{
    FleetReporter *reporter = m_context.flows.fleetReporter();
    // An existing watch is kept, so repeated show events never subscribe twice; without a reporter
    // nothing is watched.
    if (m_watch || !reporter)
        return;
    const FleetWatch::Scope scope = m_allSites->isChecked() ? FleetWatch::Scope::AllSites : FleetWatch::Scope::Site;
    // m_watch is a QPointer and becomes null when the watch is deleted, which is what lets a later
    // watch() make a new one.
    m_watch = new FleetWatch(reporter, scope, this);
    connect(m_watch, &FleetWatch::panelsUpdated, m_model, &FleetTableModel::apply);
    connect(m_watch, &FleetWatch::restarted, m_model, &FleetTableModel::clear);
}

void FleetScreen::stopWatching()
{
    // Deleting a null pointer does nothing, so this is harmless when nothing is watched.
    delete m_watch;
    // What is shown would no longer be kept current.
    m_model->clear();
}

void FleetScreen::renderPage()
{
    const FleetReporter *reporter = m_context.flows.fleetReporter();
    // The page follows the stored enabled flag, not whether the broker connection succeeded.
    const bool enabled = reporter && reporter->settings().config.enabled;
    // The cast gives both branches the type QWidget *.
    m_pages->setCurrentWidget(enabled ? static_cast<QWidget *>(m_table) : m_offPage);
}

void FleetScreen::renderSummary()
{
    // total and online come from the model, shown from the proxy; with 5 panels, 3 online and a
    // filter leaving 2, the text reads "5 panels · 3 online · 2 offline · 2 shown".
    const int total = m_model->rowCount();
    const int online = m_model->onlineCount();
    const int shown = m_proxy->rowCount();
    const QString panels = total == 1 ? QStringLiteral("1 panel") : QStringLiteral("%1 panels").arg(total);
    QString text = QStringLiteral("%1 · %2 online · %3 offline").arg(panels).arg(online).arg(total - online);
    if (shown != total)
        text += QStringLiteral(" · %1 shown").arg(shown);
    m_summary->setText(text);
}

QCoro::Task<> FleetScreen::openSettings()
{
    const ScreenContext context = m_context;
    QCoro::Task<> dialog = showFleetSettingsDialog(this, context);
    // Awaiting the dialog keeps this coroutine alive until the dialog closes.
    co_await std::move(dialog);
}
