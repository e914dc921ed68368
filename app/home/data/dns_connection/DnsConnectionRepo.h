#pragma once

#include "bindings/AppBindings.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// Whether the stack's external MQTT endpoint (the stored DNS host and uplink
// port) accepts TCP connections. Remembers the previous outcome and logs a
// line only when the outcome changes; copies share that memory.
class DnsConnectionRepo
{
public:
    explicit DnsConnectionRepo(const AppBindings &bindings);

    // Never fails: every problem reads as "not reachable".
    QCoro::Task<bool> checkMqttConnection() const;

    std::optional<bool> previousOutcome() const { return m_memory->previous; }

private:
    struct Memory
    {
        std::optional<bool> previous;
    };

    AppBindings m_bindings;
    std::shared_ptr<Memory> m_memory;
};
