#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// The core-service token values shared by every TamsoCoreRepo of the process:
// the current access token and the time it was obtained from the service. One
// instance lives in the bindings; the application state holder clears it when
// it closes, so the next call reads the stored token again.
class CoreSessionTokens
{
public:
    using Clock = std::function<QDateTime()>;

    // `clock` gives "now" for token times (tests pass their own).
    explicit CoreSessionTokens(Clock clock = &QDateTime::currentDateTime);

    // Empty when no token is set.
    const QString &accessToken() const { return m_accessToken; }
    bool hasAccessToken() const { return !m_accessToken.isEmpty(); }
    // Set only by a token obtained from the service in this process.
    const std::optional<QDateTime> &tokenTime() const { return m_tokenTime; }

    // A token obtained from the service now: sets the token and its time.
    void setObtainedToken(const QString &accessToken);
    // A token read from the secure store: its age is unknown, so no time.
    void setStoredToken(const QString &accessToken);
    // After a successful automatic sign-in.
    void restartTokenTime();

    QDateTime now() const { return m_clock(); }
    void clear();

private:
    Clock m_clock;
    QString m_accessToken;
    std::optional<QDateTime> m_tokenTime;
};
