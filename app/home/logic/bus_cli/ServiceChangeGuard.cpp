/*
 * Hands out at most one pass at a time by setting a shared flag that a pass clears when it is
 * destroyed or move-assigned over. Because the flag is shared, a pass can still clear it after the
 * guard is gone.
 */
#include "home/logic/bus_cli/ServiceChangeGuard.h"

#include <utility>

const QString ServiceChangeGuard::busyText =
    QStringLiteral("The services are still being started or stopped. Try again when that has finished.");

std::optional<ServiceChangeGuard::Pass> ServiceChangeGuard::tryBegin()
{
    if (*m_taken)
        return std::nullopt;
    *m_taken = true;
    ++m_passesBegun;
    // The count rises only for a pass actually granted, so a refused call leaves passesBegun
    // unchanged.
    return Pass(m_taken);
}

ServiceChangeGuard::Pass::Pass(std::shared_ptr<bool> taken)
    : m_taken(std::move(taken))
{
}

ServiceChangeGuard::Pass &ServiceChangeGuard::Pass::operator=(Pass &&other) noexcept
{
    if (this != &other) {
        release();
        m_taken = std::move(other.m_taken);
    }
    return *this;
}

ServiceChangeGuard::Pass::~Pass()
{
    release();
}

void ServiceChangeGuard::Pass::release()
{
    // A moved-from pass holds nothing.
    if (m_taken)
        *std::exchange(m_taken, nullptr) = false;
}
