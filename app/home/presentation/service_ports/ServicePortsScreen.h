#pragma once

#include "home/logic/service_ports/ServicePortsFlow.h"
#include "home/logic/service_ports/ServicePortsQuestions.h"
#include "home/presentation/shell/ScreenContext.h"

#include <qcoro/qcorotask.h>

#include <QVariantMap>
#include <QWidget>

#include <chrono>
#include <optional>

class PortField;
class QPushButton;

// The pause after the last edit of a port field before its port is checked,
// and how often a port found in use is checked again while that shows (0:
// only when "Hoàn thành" is pressed).
struct ServicePortsTiming
{
    std::chrono::milliseconds checkDelay{400};
    std::chrono::milliseconds inUseRecheckPeriod{2000};
};

// "/service_ports": the local ports of the database and of the data service.
// Each port is checked while the operator types; "Hoàn thành" stores the
// choice, writes it into the tool's configuration, offers to stop services
// that still run with the old one, and moves on to "/dns_port" (from the
// installation wizard, route argument `nextToDns` true) or back to "/home".
class ServicePortsScreen : public QWidget, private ServicePortsQuestions
{
    Q_OBJECT
public:
    using Timing = ServicePortsTiming;

    ServicePortsScreen(ScreenContext context, const QVariantMap &arguments, Timing timing = {},
                       QWidget *parent = nullptr);

    // The route this screen leads to once done.
    QString nextRoute() const;

private:
    using Port = ServicePort;

    QCoro::Task<> load();

    // `quietly`: the status shown stays until the result replaces it (a
    // re-check the operator did not ask for shows no "Checking...").
    QCoro::Task<> checkPort(Port port, bool quietly = false);
    // Checks again each port last found in use, unless an edit's check is due.
    QCoro::Task<> recheckPortsInUse();
    // Applies `status` to the field when `check` is still its latest check.
    void showCheckResult(Port port, int check, const PortCheckStatus &status);

    QCoro::Task<> submit();
    // Whether the field's own port may be submitted (the two must also differ).
    bool allowsSubmitting(const PortField *port) const;
    // The first field whose port may not be submitted yet, if any.
    PortField *fieldHoldingBack() const;

    PortField *field(Port port) const;
    void showError(const QString &message);

    QCoro::Task<bool> askToStopServices() override;
    void showPorts(int databasePort, int dataPort) override;
    QCoro::Task<> tellUnusableConfiguration(QString userMessage) override;
    bool isStillAsking() const override;

    ScreenContext m_context;
    bool m_nextToDns = false;
    bool m_submitting = false;
    // A quiet re-check of the port per field that is under way: the period
    // asks no second one meanwhile, so re-checks never pile up behind a slow
    // tool or keep superseding each other's answers.
    bool m_databaseRecheckUnderWay = false;
    bool m_dataRecheckUnderWay = false;
    PortField *m_databasePort;
    PortField *m_dataPort;
    QPushButton *m_doneButton;
    ServicePortsFlow *m_flow = nullptr;
};
