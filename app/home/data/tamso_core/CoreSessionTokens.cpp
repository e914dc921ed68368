/*
 * Holds the current access token and, for a token obtained in this process, the time it was
 * obtained, as read from the injected clock.
 */
#include "home/data/tamso_core/CoreSessionTokens.h"

CoreSessionTokens::CoreSessionTokens(Clock clock)
    : m_clock(std::move(clock))
{}

void CoreSessionTokens::setObtainedToken(const QString &accessToken)
{
    m_accessToken = accessToken;
    m_tokenTime = now();
}

void CoreSessionTokens::setStoredToken(const QString &accessToken)
{
    m_accessToken = accessToken;
}

void CoreSessionTokens::restartTokenTime()
{
    m_tokenTime = now();
}

void CoreSessionTokens::clear()
{
    m_accessToken.clear();
    m_tokenTime.reset();
}
