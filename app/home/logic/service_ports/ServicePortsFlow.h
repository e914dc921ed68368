#pragma once

#include "bindings/AppBindings.h"
#include "home/logic/service_ports/PortCheckStatus.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <optional>

class ServicePortsQuestions;

// The two ports the screen offers.
enum class ServicePort { Database, Data };

// What the fields show once opened.
struct ServicePortsOpening
{
    // Both the database and the data service run: their ports were taken from
    // public.toml into the store and the screen moves on at once.
    bool servicesRunning = false;
    int databasePort = 0;
    int dataPort = 0;
    bool operator==(const ServicePortsOpening &) const = default;
};

// How "Hoàn thành" ended.
struct ServicePortsSubmitOutcome
{
    enum class Kind {
        Applied, // stored and written; running services stopped if the operator said so
        Failed,  // `text` is the error to show
    };
    Kind kind = Kind::Applied;
    QString text;
    bool operator==(const ServicePortsSubmitOutcome &) const = default;
};

// The local ports of the database and of the data service. On opening it
// reads them (the store over public.toml over the defaults), each read after
// the operator has closed the message about an unusable public.toml that the
// read before it found (the same message is not shown twice); each port is
// checked as the operator types; "Hoàn thành" stores the choice, writes it into
// the tool's configuration and offers to stop the services that still run
// with the old one.
//
// `questions` must outlive this object.
class ServicePortsFlow : public QObject
{
    Q_OBJECT
public:
    ServicePortsFlow(AppBindings bindings, ServicePortsQuestions *questions, QObject *parent = nullptr);

    // Nothing when the operator left before the ports were read. The fields
    // are filled through the questions as the ports are read.
    QCoro::Task<std::optional<ServicePortsOpening>> open();

    // What can be said of `text` without the tool; nothing when the tool must
    // be asked through check().
    std::optional<PortCheckStatus> verdictWithoutTool(const QString &text) const;
    // Asks the tool whether `port` can be used for `service`; nothing when the
    // operator left meanwhile.
    QCoro::Task<std::optional<PortCheckStatus>> check(ServicePort service, int port);

    // Why the two texts may not be submitted together, if they may not.
    static std::optional<QString> conflict(const QString &databaseText, const QString &dataText);
    // Stores the two ports (checked and different) and writes them into the
    // tool. Nothing when the operator left before the flow ended.
    QCoro::Task<std::optional<ServicePortsSubmitOutcome>> submit(int databasePort, int dataPort);

    // Whether the tool is in the chosen folder; without it no port is checked.
    bool isToolAvailable() const;

private:
    bool isStillWanted() const;
    QString basedCmd() const;

    AppBindings m_bindings;
    ServicePortsQuestions *m_questions;
};
