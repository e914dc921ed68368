/*
 * Table model of the fleet view, with one row per panel keyed by its site and host. apply parses a
 * batch of state updates and keeps the last word for each panel. It then removes rows whose
 * retained state was cleared, replaces known rows and appends new ones. Finally it recounts the
 * most common value of each version column, so rows that differ can be marked. m_rows maps the key
 * text to a row and is rebuilt after every insertion or removal. Times come from an injectable
 * clock; refreshTimes only signals the Updated column again.
 */
#include "home/logic/fleet/FleetTableModel.h"

#include <QStringList>

#include <algorithm>

namespace {

// A panel's clock may run a little ahead of ours; a time further ahead is not
// believed.
constexpr qint64 kClockSkewSeconds = 60;
const QString kNotReported = QStringLiteral("—");

QString keyText(const FleetTopic::PanelKey &key)
{
    return key.site + QLatin1Char('\n') + key.host;
}

QString ageText(qint64 seconds)
{
    // For example, 3599 seconds gives "59 min ago", and 7200 gives "2 h ago".
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return QStringLiteral("%1 min ago").arg(seconds / 60);
    if (seconds < 86400)
        return QStringLiteral("%1 h ago").arg(seconds / 3600);
    return QStringLiteral("%1 d ago").arg(seconds / 86400);
}

// "1.10.2" sorts after "1.9.0": each number padded to the same width.
QString versionSortKey(const QString &version)
{
    // Non-numeric parts are kept as they are. "1.10.2" becomes "0000000001.0000000010.0000000002",
    // which compares correctly as text.
    QStringList parts = version.split(QLatin1Char('.'));
    for (QString &part : parts) {
        bool number = false;
        part.toUInt(&number);
        if (number)
            part = part.rightJustified(10, QLatin1Char('0'));
    }
    return parts.join(QLatin1Char('.'));
}

int serviceIndex(int column)
{
    // Service columns run in order from DatabaseColumn, matching the order of report.services.
    return column - FleetTableModel::DatabaseColumn;
}

bool isServiceColumn(int column)
{
    return column >= FleetTableModel::DatabaseColumn && column <= FleetTableModel::CoreServiceColumn;
}

bool isVersionColumn(int column)
{
    return column >= FleetTableModel::ProgramVersionColumn && column <= FleetTableModel::CoreVersionColumn;
}

} // namespace

const QString FleetTableModel::differsMark = QStringLiteral("⚠ ");

FleetTableModel::FleetTableModel(std::function<QDateTime()> now, QObject *parent)
    : QAbstractTableModel(parent)
    , m_now(std::move(now))
{}

QDateTime FleetTableModel::now() const
{
    // An empty clock function means the system clock in UTC.
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

FleetTableModel::Panel FleetTableModel::panelFrom(const FleetTopic::PanelKey &key, const FleetPanelReport &report,
                                                  bool retained) const
{
    Panel panel{key, report, QDateTime()};
    const QDateTime current = now();
    // With the current time at 12:00:00, a reportedAt of 12:00:30 is believed and clamped to
    // 12:00:00. A reportedAt of 12:02:00 is not believed: a retained state then gets no time,
    // shown as "—", and a live one gets the current time.
    if (report.reportedAt.isValid() && report.reportedAt <= current.addSecs(kClockSkewSeconds))
        panel.saidAt = std::min(report.reportedAt, current);
    else if (!retained)
        panel.saidAt = current; // it says so right now
    return panel;
}

void FleetTableModel::apply(const QList<FleetPanelUpdate> &updates)
{
    // The last word of each panel in this batch: a state, or nothing when its
    // retained state was removed.
    QHash<QString, std::optional<Panel>> latest;
    QStringList order;
    for (const FleetPanelUpdate &update : updates) {
        const QString key = keyText(update.key);
        std::optional<Panel> panel;
        if (!update.payload.isEmpty()) {
            const std::optional<FleetPanelReport> report = parseFleetPanelReport(update.payload);
            // An unparsable payload is skipped entirely; it neither updates nor removes the panel.
            if (!report)
                continue;
            panel = panelFrom(update.key, *report, update.retained);
        }
        // order keeps each key's first appearance, so new rows are appended in arrival order.
        if (!latest.contains(key))
            order.append(key);
        latest.insert(key, panel);
    }
    // Removals run first. Each one rebuilds m_rows, so the row numbers looked up below are
    // current.
    for (const QString &key : std::as_const(order)) {
        if (!latest.value(key) && m_rows.contains(key))
            removeRow(m_rows.value(key));
    }
    QList<Panel> added;
    QList<int> changed;
    for (const QString &key : std::as_const(order)) {
        const std::optional<Panel> &panel = latest[key];
        if (!panel)
            continue;
        if (const auto found = m_rows.constFind(key); found != m_rows.constEnd()) {
            m_panels[found.value()] = *panel;
            changed.append(found.value());
        } else {
            added.append(*panel);
        }
    }
    if (!added.isEmpty()) {
        // All new panels are appended at the end in one insertion.
        const int first = int(m_panels.size());
        beginInsertRows(QModelIndex(), first, first + int(added.size()) - 1);
        m_panels.append(added);
        endInsertRows();
        rebuildIndex();
    }
    // A changed majority can change the mark on any row's version cells, so the whole version
    // block is signalled.
    if (recountMajorities() && !m_panels.isEmpty())
        emit dataChanged(index(0, ProgramVersionColumn), index(int(m_panels.size()) - 1, CoreVersionColumn));
    for (const int row : std::as_const(changed))
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    // Signalled whenever the batch held any usable update, including removals of panels that were
    // not shown.
    if (!order.isEmpty())
        emit panelsChanged();
}

void FleetTableModel::removeRow(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    m_panels.removeAt(row);
    endRemoveRows();
    rebuildIndex();
}

void FleetTableModel::rebuildIndex()
{
    m_rows.clear();
    m_rows.reserve(m_panels.size());
    for (int row = 0; row < m_panels.size(); ++row)
        m_rows.insert(keyText(m_panels.at(row).key), row);
}

void FleetTableModel::clear()
{
    if (m_panels.isEmpty())
        return;
    beginResetModel();
    m_panels.clear();
    m_rows.clear();
    // Majorities are reset with the rows, so the next batch counts from scratch.
    m_majorities = {};
    endResetModel();
    emit panelsChanged();
}

void FleetTableModel::refreshTimes()
{
    if (!m_panels.isEmpty())
        emit dataChanged(index(0, UpdatedColumn), index(int(m_panels.size()) - 1, UpdatedColumn));
}

int FleetTableModel::onlineCount() const
{
    return int(std::count_if(m_panels.cbegin(), m_panels.cend(), [](const Panel &p) { return p.report.online; }));
}

int FleetTableModel::rowOf(const FleetTopic::PanelKey &key) const
{
    // Gives -1 for a panel that has no row.
    return m_rows.value(keyText(key), -1);
}

QString FleetTableModel::versionOf(const Panel &panel, int version) const
{
    // Version 0 is the program, 1 the tool, and any other the core, matching the columns from
    // ProgramVersionColumn.
    switch (version) {
    case 0:
        return panel.report.programVersion;
    case 1:
        return panel.report.toolVersion;
    default:
        return panel.report.coreVersion;
    }
}

bool FleetTableModel::recountMajorities()
{
    bool changed = false;
    for (int version = 0; version < kVersionCount; ++version) {
        QHash<QString, int> counts;
        for (const Panel &panel : std::as_const(m_panels)) {
            const QString value = versionOf(panel, version);
            // Panels that reported no version do not count.
            if (!value.isEmpty())
                ++counts[value];
        }
        // The most frequent version, when no other is as frequent.
        QString majority;
        int best = 0;
        bool tied = false;
        // Counts {"1.2": 3, "1.3": 3} leave no majority, so no row is marked. Counts {"a": 2, "b":
        // 2, "c": 3} give "c" whatever the hash order, because a higher count clears the tie.
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > best) {
                best = it.value();
                majority = it.key();
                tied = false;
            } else if (it.value() == best) {
                tied = true;
            }
        }
        if (tied)
            majority.clear();
        // Returns true only when some column's majority changed.
        if (majority != m_majorities.at(version)) {
            m_majorities.at(version) = majority;
            changed = true;
        }
    }
    return changed;
}

int FleetTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_panels.size());
}

int FleetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FleetTableModel::data(const QModelIndex &index, int role) const
{
    // Rows past the end give an empty value.
    if (!index.isValid() || index.row() >= m_panels.size())
        return {};
    const Panel &panel = m_panels.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return displayData(panel, column);
    case SortRole:
        return sortData(panel, column);
    case OnlineRole:
        return panel.report.online;
    case ServiceStatusRole:
        if (isServiceColumn(column))
            return panel.report.services.at(serviceIndex(column)).status;
        return {};
    case DiffersFromMajorityRole:
        if (isVersionColumn(column)) {
            const int version = column - ProgramVersionColumn;
            const QString value = versionOf(panel, version);
            return !value.isEmpty() && !m_majorities.at(version).isEmpty() && value != m_majorities.at(version);
        }
        return false;
    case Qt::ToolTipRole:
        // The tooltip of a marked version names the majority value.
        if (isVersionColumn(column) && data(index, DiffersFromMajorityRole).toBool())
            return QStringLiteral("Most panels have %1").arg(m_majorities.at(column - ProgramVersionColumn));
        if (column == UpdatedColumn && panel.saidAt.isValid())
            return panel.saidAt.toLocalTime().toString(Qt::ISODate);
        return {};
    default:
        return {};
    }
}

QVariant FleetTableModel::displayData(const Panel &panel, int column) const
{
    switch (column) {
    case SiteColumn:
        return panel.key.site;
    case HostColumn:
        // Falls back to the host from the topic when the report names none.
        return panel.report.host.isEmpty() ? panel.key.host : panel.report.host;
    case StateColumn:
        return panel.report.online ? QStringLiteral("online") : QStringLiteral("offline");
    case UpdatedColumn:
        // A negative age is clamped to zero, so it reads "just now".
        return panel.saidAt.isValid() ? ageText(std::max<qint64>(0, panel.saidAt.secsTo(now()))) : kNotReported;
    default:
        break;
    }
    if (isServiceColumn(column)) {
        const FleetServiceReport &service = panel.report.services.at(serviceIndex(column));
        const QString status = service.status.isEmpty() ? kNotReported : service.status;
        // For example, status "running" with port 5432 shows "running · 5432".
        return service.port ? QStringLiteral("%1 · %2").arg(status).arg(*service.port) : status;
    }
    // The remaining columns are the version columns.
    const int version = column - ProgramVersionColumn;
    const QString value = versionOf(panel, version);
    if (value.isEmpty())
        return kNotReported;
    const bool differs = !m_majorities.at(version).isEmpty() && value != m_majorities.at(version);
    return differs ? differsMark + value : value;
}

QVariant FleetTableModel::sortData(const Panel &panel, int column) const
{
    switch (column) {
    case StateColumn:
        // Offline panels sort before online ones in ascending order.
        return panel.report.online ? 1 : 0;
    case UpdatedColumn:
        // Panels with no time sort as zero, before every dated panel.
        return panel.saidAt.isValid() ? panel.saidAt.toMSecsSinceEpoch() : qint64(0);
    default:
        break;
    }
    if (isServiceColumn(column))
        return panel.report.services.at(serviceIndex(column)).status;
    if (isVersionColumn(column))
        return versionSortKey(versionOf(panel, column - ProgramVersionColumn));
    // Site and host sort by their lowercased display text, ignoring case.
    return displayData(panel, column).toString().toLower();
}

QVariant FleetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList headers{QStringLiteral("Site"),         QStringLiteral("Host"),
                                     QStringLiteral("State"),        QStringLiteral("Updated"),
                                     QStringLiteral("Database"),     QStringLiteral("Data service"),
                                     QStringLiteral("Core service"), QStringLiteral("Program"),
                                     QStringLiteral("Tool"),         QStringLiteral("Core")};
    // A section outside the list gets an empty header.
    return headers.value(section);
}
