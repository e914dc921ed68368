#pragma once

#include <QLabel>
#include <QPointer>

class FleetReporter;

// One line that follows the fleet reporter: "Reporting to … as …", the
// broker's refusal, "Reporting is off", in the tone of the state.
class FleetReportingLine : public QLabel
{
    Q_OBJECT
public:
    // `reporter` may be null (reporting is not available).
    FleetReportingLine(FleetReporter *reporter, const char *objectName, QWidget *parent);

private:
    void render();

    QPointer<FleetReporter> m_reporter;
};
