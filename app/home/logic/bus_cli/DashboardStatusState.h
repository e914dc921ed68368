#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <variant>

// States of DashboardStatusPoll. Compared by what they carry.

// No answer read yet.
struct DashboardStatusesLoading
{
    bool operator==(const DashboardStatusesLoading &) const = default;
    QString toString() const { return QStringLiteral("DashboardStatusesLoading()"); }
};

// The status word of each stack service, by service name.
struct DashboardStatusesRead
{
    QMap<QString, QString> statuses;
    bool operator==(const DashboardStatusesRead &) const = default;
    QString toString() const
    {
        QStringList parts;
        for (auto it = statuses.cbegin(); it != statuses.cend(); ++it)
            parts.append(it.key() + QStringLiteral(": ") + it.value());
        return QStringLiteral("DashboardStatusesRead(%1)").arg(parts.join(QStringLiteral(", ")));
    }
};

using DashboardStatusState = std::variant<DashboardStatusesLoading, DashboardStatusesRead>;

// What a service's status word says on the dashboard: running, stopped, or
// something else (initialised, unknown…), shown without a colour of its own.
enum class ServiceRunState { Running, Stopped, Other };
ServiceRunState serviceRunStateOf(const QString &status);
