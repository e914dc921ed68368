#pragma once

#include "home/data/fleet/FleetTopic.h"

#include <QByteArray>
#include <QList>

// A state message of one panel as the fleet view receives it: the panel's
// site and host from the topic, the payload as it came (outside input, still
// to be checked) and whether the broker kept it from before the subscription.
// An empty payload means the panel's state was removed.
struct FleetPanelUpdate
{
    FleetTopic::PanelKey key;
    QByteArray payload;
    bool retained = false;
};
