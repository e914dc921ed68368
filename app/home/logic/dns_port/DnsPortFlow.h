#pragma once

#include "bindings/AppBindings.h"
#include "common/records/DnsPortConfigModel.h"
#include "home/logic/bus_cli/ServiceChangeGuard.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class DnsPortQuestions;

// What the DNS entry's fields show on opening.
struct DnsPortEntry
{
    QString address; // empty when none is stored
    QString port;    // empty when none is stored
    bool operator==(const DnsPortEntry &) const = default;
};

// How "Tiếp tục" ended.
struct DnsPortProceedOutcome
{
    enum class Kind {
        Invalid,   // an entry the rules refuse: `text` says why, nothing changed
        Unchanged, // the store and the core service hold this entry already: nothing done
        Busy,      // another flow is changing the services: nothing done, the operator was told why
        Applied,   // stored and written; the core service stopped if the operator said so
        Failed,    // `text` is the error to show; what was stored stays
    };
    Kind kind = Kind::Applied;
    QString text;
    bool operator==(const DnsPortProceedOutcome &) const = default;
};

// The DNS entry: the core service's external address and data port. On
// opening it reads the stored entry; "Tiếp tục" checks the entry, stores it,
// writes it into the core service's configuration and offers to stop a
// running core service so that the change takes effect. An entry the store
// and the core service's configuration (read anew each time) both hold
// already changes nothing.
//
// `claimServiceChange` claims the one flow that may change the services (and
// tells the operator when another holds it); the entry is written and the
// core service stopped only under it. `questions` must outlive this object.
class DnsPortFlow : public QObject
{
    Q_OBJECT
public:
    using ClaimServiceChange = std::function<std::optional<ServiceChangeGuard::Pass>()>;

    DnsPortFlow(AppBindings bindings, DnsPortQuestions *questions, ClaimServiceChange claimServiceChange,
                QObject *parent = nullptr);

    // The stored entry, logged as it is read; nothing when none is stored,
    // it cannot be read, or the operator left meanwhile.
    QCoro::Task<std::optional<DnsPortEntry>> loadSaved();
    // Nothing when the operator left before the flow ended.
    QCoro::Task<std::optional<DnsPortProceedOutcome>> proceed(QString dnsText, QString portText);

    // The configuration read on opening, replaced by each one stored here.
    const std::optional<DnsPortConfigModel> &currentConfiguration() const { return m_current; }

private:
    bool isStillWanted() const;
    void log(const QString &line) const;
    QString basedCmd() const;

    AppBindings m_bindings;
    DnsPortQuestions *m_questions;
    ClaimServiceChange m_claimServiceChange;
    std::optional<DnsPortConfigModel> m_current;
    // The address and data port the store holds as written into the core
    // service; whether the core service still holds them is read each time.
    struct AppliedEntry
    {
        QString address;
        int port = 0;
    };
    std::optional<AppliedEntry> m_applied;
};
