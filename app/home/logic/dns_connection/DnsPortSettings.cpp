/*
 * Loads and saves the data service's address and ports through the secure store. A missing store
 * loads as an empty success and refuses every save.
 */
#include "home/logic/dns_connection/DnsPortSettings.h"

#include "common/SecureStorage.h"

DnsPortSettings::DnsPortSettings(SecureStorage *storage)
    : m_storage(storage)
{
}

QCoro::Task<ResState<DnsPortConfigModel>> DnsPortSettings::load() const
{
    SecureStorage *storage = m_storage; // program-wide
    // Nothing stored is what a program without a store has.
    if (!storage)
        co_return ResState<DnsPortConfigModel>::success();
    ResState<DnsPortConfigModel> loaded = co_await storage->loadDnsPortConfig();
    co_return loaded;
}

QCoro::Task<bool> DnsPortSettings::save(DnsPortConfigModel config) const
{
    SecureStorage *storage = m_storage; // program-wide
    if (!storage)
        co_return false;
    try {
        const ResState<QVariantMap> result = co_await storage->saveDnsPortConfig(std::move(config));
        co_return result.isSuccess();
    } catch (...) {
        co_return false;
    }
}
