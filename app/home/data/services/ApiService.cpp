/*
 * Guards the one-time start-up call and answers version requests from the class's two constants,
 * without waiting on anything.
 */
#include "home/data/services/ApiService.h"

#include <stdexcept>

void ApiService::initialize()
{
    if (m_initialized)
        throw std::logic_error("ApiService is already initialized");
    m_initialized = true;
}

QCoro::Task<VersionResponse> ApiService::getVersion() const
{
    co_return VersionResponse{QString::fromLatin1(kTamsoCliVersion), QString::fromLatin1(kTamsoCoreVersion)};
}
