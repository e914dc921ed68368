#pragma once

#include "home/data/fleet/FleetPanelReport.h"
#include "home/logic/fleet/FleetPanelUpdate.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QList>

#include <array>
#include <functional>

// Every panel the fleet view has heard of, one row each: site, host, online
// or offline with how long ago, the three services' statuses and ports, and
// the versions, each marked where it differs from the version most panels
// have. Payloads are checked here; a malformed one changes nothing.
class FleetTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        SiteColumn,
        HostColumn,
        StateColumn,
        UpdatedColumn,
        DatabaseColumn,
        DataServiceColumn,
        CoreServiceColumn,
        ProgramVersionColumn,
        ToolVersionColumn,
        CoreVersionColumn,
        ColumnCount
    };
    enum Role {
        // What columns sort by: times as numbers, versions number by number.
        SortRole = Qt::UserRole + 1,
        // Service columns: the status word ("" when not reported).
        ServiceStatusRole,
        // Version columns: true where the version differs from the majority.
        DiffersFromMajorityRole,
        // Every column: whether the panel is online.
        OnlineRole,
    };
    // The mark in front of a version that differs from the majority.
    static const QString differsMark;

    // `now` gives UTC; empty: the system clock.
    explicit FleetTableModel(std::function<QDateTime()> now = {}, QObject *parent = nullptr);

    void apply(const QList<FleetPanelUpdate> &updates);
    void clear();
    // "… ago" texts move on.
    void refreshTimes();

    int onlineCount() const;
    // The row of a panel, or -1.
    int rowOf(const FleetTopic::PanelKey &key) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // Rows came, went or changed state: counts may differ.
    void panelsChanged();

private:
    struct Panel
    {
        FleetTopic::PanelKey key;
        FleetPanelReport report;
        // When the panel said what it says now; invalid when not known (a
        // retained state without a time, such as a will).
        QDateTime saidAt;
    };
    static constexpr int kVersionCount = 3;

    Panel panelFrom(const FleetTopic::PanelKey &key, const FleetPanelReport &report, bool retained) const;
    void removeRow(int row);
    void rebuildIndex();
    // Answers whether a majority changed.
    bool recountMajorities();
    QString versionOf(const Panel &panel, int version) const;
    QVariant displayData(const Panel &panel, int column) const;
    QVariant sortData(const Panel &panel, int column) const;
    QDateTime now() const;

    std::function<QDateTime()> m_now;
    QList<Panel> m_panels;
    QHash<QString, int> m_rows; // "site\nhost" -> row
    std::array<QString, kVersionCount> m_majorities;
};
