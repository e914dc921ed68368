#pragma once

#include "bindings/AppBindings.h"

#include <qcoro/qcorotask.h>

#include <QString>

// Where the installation wizard goes once the tool is ready.
struct ToolReadyNextStep
{
    enum class Kind {
        ServicePorts,         // the ports are to be chosen, then the DNS entry
        DnsPort,              // the database and data services run: their ports were taken from public.toml
        InvalidConfiguration, // `text` says why public.toml cannot be used; the wizard stays
    };
    Kind kind = Kind::ServicePorts;
    QString text;
    bool operator==(const ToolReadyNextStep &) const = default;
};

// When the database and data services already run, takes their ports from
// public.toml into the store and skips the service ports; otherwise the ports
// are to be chosen next. A failure to find out is the invalid configuration
// the operator is shown.
QCoro::Task<ToolReadyNextStep> findToolReadyNextStep(AppBindings bindings);
