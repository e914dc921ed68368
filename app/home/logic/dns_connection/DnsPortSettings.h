#pragma once

#include "common/ResState.h"
#include "common/records/DnsPortConfigModel.h"

#include <qcoro/qcorotask.h>

class SecureStorage;

// The data service's address and ports as the operator last saved them in
// the secure store: what the dashboard's badge shows and its dialog edits.
// A cheap value: construct one where needed.
class DnsPortSettings
{
public:
    // Without a store nothing is stored and nothing saves.
    explicit DnsPortSettings(SecureStorage *storage);

    QCoro::Task<ResState<DnsPortConfigModel>> load() const;
    // Whether the store kept `config`; a store that throws counts as a refusal.
    QCoro::Task<bool> save(DnsPortConfigModel config) const;

private:
    SecureStorage *m_storage = nullptr;
};
