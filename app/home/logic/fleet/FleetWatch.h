#pragma once

#include "home/logic/fleet/FleetPanelUpdate.h"

#include <QObject>
#include <QPointer>

class FleetReporter;

// The fleet view's subscription: while this object lives, the reporter's
// connection subscribes to the states of every panel of the site (or of every
// site) and hands them over. Nothing is subscribed while reporting is off.
class FleetWatch : public QObject
{
    Q_OBJECT
public:
    enum class Scope { Site, AllSites };

    FleetWatch(FleetReporter *reporter, Scope scope, QObject *parent = nullptr);
    ~FleetWatch() override;

    Scope scope() const { return m_scope; }

signals:
    void panelsUpdated(const QList<FleetPanelUpdate> &updates);
    // The connection was replaced (other settings, reporting turned off or
    // on): what was received so far may no longer belong to the fleet.
    void restarted();

private:
    QPointer<FleetReporter> m_reporter;
    Scope m_scope;
};
