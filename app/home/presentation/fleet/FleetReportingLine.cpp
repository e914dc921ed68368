/*
 * Keeps a word-wrapped label in step with the fleet reporter: render turns the reporter's state
 * into text and a tone, once at construction and again on each stateChanged.
 */
#include "home/presentation/fleet/FleetReportingLine.h"

#include "home/logic/fleet/FleetReporter.h"

#include <QStyle>

FleetReportingLine::FleetReportingLine(FleetReporter *reporter, const char *objectName, QWidget *parent)
    : QLabel(parent)
    , m_reporter(reporter)
{
    setObjectName(QLatin1String(objectName));
    setWordWrap(true);
    render();
    if (reporter)
        connect(reporter, &StateHolderBase::stateChanged, this, &FleetReportingLine::render);
}

void FleetReportingLine::render()
{
    const FleetReportingState state = m_reporter ? m_reporter->state() : FleetReportingState{};
    setText(fleetReportingText(state));
    setProperty("tone", fleetReportingTone(state));
    // Unpolish and polish make the style sheet apply the new tone; a null or deleted reporter
    // renders the default state.
    style()->unpolish(this);
    style()->polish(this);
}
