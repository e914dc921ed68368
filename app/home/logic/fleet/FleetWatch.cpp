/*
 * Registers the watch with its reporter on construction and unregisters it on destruction, while
 * that reporter still exists.
 */
#include "home/logic/fleet/FleetWatch.h"

#include "home/logic/fleet/FleetReporter.h"

FleetWatch::FleetWatch(FleetReporter *reporter, Scope scope, QObject *parent)
    : QObject(parent)
    , m_reporter(reporter)
    , m_scope(scope)
{
    if (m_reporter)
        m_reporter->addWatch(this);
}

FleetWatch::~FleetWatch()
{
    if (m_reporter)
        m_reporter->removeWatch(this);
}
