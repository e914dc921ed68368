// The token policy: which token a device operation runs with, renewal, and
// automatic sign-in when renewal is not possible.
#include "home/data/tamso_core/TamsoCoreRepo.h"

#include "common/AppException.h"
#include "common/AppSettings.h"
#include "common/Console.h"
#include "common/SecureStorage.h"
#include "common/records/JsonFields.h"
#include "home/data/tamso_core/CoreSessionTokens.h"
#include "home/data/tamso_core/StoredCredentials.h"
#include "home/data/tamso_core/TamsoCoreOperations.h"

QCoro::Task<std::optional<AppError>> TamsoCoreRepo::ensureAccessToken() const
{
    return ensureAccessTokenTask(*this);
}

// When there is no current token and none is stored, it tries renewal and then automatic sign-in.
// Only if both fail does it return the 401 refusal. When a token exists, current or stored, it
// renews only when _shouldRefreshToken asks for it. Failures on that path are only logged, and the
// action runs with the existing token. Example: no current or stored token, renewal fails and
// sign-in succeeds, so nullopt is returned at once without the age check.
QCoro::Task<std::optional<AppError>> TamsoCoreRepo::ensureAccessTokenTask(TamsoCoreRepo self)
{
    if (!self.m_bindings.coreTokens->hasAccessToken()) {
        const bool stored = co_await self._hasStoredToken();
        if (!stored) {
            const bool refreshed = co_await self._refreshAccessToken();
            if (!refreshed) {
                self.report(QStringLiteral("❌ No access token available, attempting auto-login"), LineEnd::Newline);
                const bool signedIn = co_await self._autoLogin();
                if (!signedIn) {
                    self.report(QStringLiteral("❌ Auto-login failed, cannot proceed without token"), LineEnd::Newline);
                    co_return AppError{kSessionRefusedCode, std::nullopt,
                                       QStringLiteral("Authentication required. Please login first.")};
                }
            }
            // A token obtained just now needs no age check.
            co_return std::nullopt;
        }
    }
    // If only a stored token exists and this process has no token time, the check finds the stored
    // token and answers false, so nothing is renewed.
    const bool renew = co_await self._shouldRefreshToken();
    if (renew) {
        const bool refreshed = co_await self._refreshAccessToken();
        if (!refreshed) {
            self.report(QStringLiteral("🔄 Access token refresh failed, attempting auto-login"), LineEnd::Newline);
            const bool signedIn = co_await self._autoLogin();
            // A failure here does not block the action; if the old token is refused, the retry
            // link gets another recovery attempt.
            if (!signedIn)
                self.report(QStringLiteral("❌ Auto-login failed, proceeding with current token"), LineEnd::Newline);
        }
    }
    co_return std::nullopt;
}

QCoro::Task<bool> TamsoCoreRepo::_shouldRefreshToken() const
{
    return shouldRefreshTokenTask(*this);
}

// The age is tokenTime→now in ms compared with 23 h = 82,800,000 ms. A token 22 h 59 min old
// (82,740,000) is kept, and one exactly 23 h old is renewed, because the test is >=. A clock that
// went back gives a negative age and no renewal.
QCoro::Task<bool> TamsoCoreRepo::shouldRefreshTokenTask(TamsoCoreRepo self)
{
    const CoreSessionTokens &tokens = *self.m_bindings.coreTokens;
    if (!tokens.tokenTime()) {
        // No token obtained by this process: renew only when none is stored.
        const bool stored = co_await self._hasStoredToken();
        co_return !stored;
    }
    co_return tokens.tokenTime()->msecsTo(tokens.now()) >= kTokenRenewalAgeMs;
}

QCoro::Task<bool> TamsoCoreRepo::_hasStoredToken() const
{
    return hasStoredTokenTask(*this);
}

// True only when the storage answer yields the access-token text through storedText. A thrown
// error is printed to the console, not the operation log, and counts as no token.
QCoro::Task<bool> TamsoCoreRepo::hasStoredTokenTask(TamsoCoreRepo self)
{
    std::optional<QString> failure;
    try {
        const ResState<SecureStorage::TextMap> stored = co_await self.m_bindings.secureStorage->getAccessToken();
        co_return storedText(stored, SecureStorage::kAccessToken).has_value();
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    Console::writeLine(QStringLiteral("❌ Error checking stored token: ") + *failure);
    co_return false;
}

QCoro::Task<bool> TamsoCoreRepo::_refreshAccessToken() const
{
    return refreshAccessTokenTask(*this);
}

// Resolves the URL on every call, so a changed port configuration takes effect at the next
// renewal.
QCoro::Task<bool> TamsoCoreRepo::refreshAccessTokenTask(TamsoCoreRepo self)
{
    const QString url = co_await self._resolveGraphqlUrl();
    const bool refreshed = co_await self._refreshTokensViaHttp(url);
    co_return refreshed;
}

QCoro::Task<bool> TamsoCoreRepo::_refreshTokensViaHttp(QString url) const
{
    return refreshTokensViaHttpTask(*this, std::move(url));
}

// Uses the plain client, so the renewal request passes neither the retry link nor the header link.
QCoro::Task<bool> TamsoCoreRepo::refreshTokensViaHttpTask(TamsoCoreRepo self, QString url)
{
    // Renewal fails quietly: the caller decides what to say.
    try {
        const ResState<SecureStorage::TextMap> stored = co_await self.m_bindings.secureStorage->getRefreshToken();
        const std::optional<QString> refreshToken = storedText(stored, SecureStorage::kRefreshToken);
        // Without a stored refresh token, nothing is sent.
        if (!refreshToken)
            co_return false;

        const GraphqlClient client = self.plainClient(url);
        const GraphqlRequest operation = TamsoCoreOperations::userRefreshToken(*refreshToken);
        const GraphqlResult result = co_await client.send(operation);
        if (result.error || !result.data)
            co_return false;
        std::optional<QString> accessToken;
        std::optional<QString> newRefreshToken;
        // The payload must be an object. If it is missing or not an object, or its access token is
        // absent or empty, the answer is false.
        const auto payload = result.data->find("userRefreshToken");
        if (payload != result.data->end() && payload->is_object()) {
            accessToken = JsonFields::readOptionalText(*payload, "accessToken");
            newRefreshToken = JsonFields::readOptionalText(*payload, "refreshToken");
        }
        if (!accessToken || accessToken->isEmpty())
            co_return false;

        // An answer without a new refresh token still counts as success; nullopt is passed on.
        co_await self.keepObtainedTokens(*accessToken, newRefreshToken);
        co_return true;
    } catch (const std::exception &) {
    }
    co_return false;
}

QCoro::Task<bool> TamsoCoreRepo::_autoLogin() const
{
    return autoLoginTask(*this);
}

// Stored credentials are tried first. The fallback credentials from the settings are tried only
// when none are stored. On success the token time is restarted, so the 23 h age counts from this
// sign-in.
QCoro::Task<bool> TamsoCoreRepo::autoLoginTask(TamsoCoreRepo self)
{
    std::optional<QString> failure;
    try {
        const std::optional<LoginRequestModel> credentials =
            co_await loadStoredCredentials(self.m_bindings.secureStorage);
        // If loading the credentials throws, the catch below answers false and the fallback is
        // never tried.
        if (!credentials) {
            const bool fallback = co_await loginWithFallbackCredentials(self);
            co_return fallback;
        }

        self.report(QStringLiteral("🔄 Auto-login with stored credentials to refresh token"), LineEnd::Newline);
        const ResState<LoginResponseModel> login = co_await self.login(*credentials);
        if (login.isSuccess()) {
            self.m_bindings.coreTokens->restartTokenTime();
            self.report(QStringLiteral("✅ Auto-login successful, token refreshed"), LineEnd::Newline);
            co_return true;
        }
        // Stored credentials the service refuses are not replaced by the fallback ones.
        const QString message = login.error() ? login.error()->message : QStringLiteral("Unknown error");
        self.report(QStringLiteral("❌ Auto-login failed: ") + message, LineEnd::Newline);
        co_return false;
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    self.report(QStringLiteral("❌ Auto-login error: ") + *failure, LineEnd::Newline);
    co_return false;
}

// Signs in with the fallback phone number and password from AppSettings. On failure the service's
// message is not logged, only the fixed line.
QCoro::Task<bool> TamsoCoreRepo::loginWithFallbackCredentials(TamsoCoreRepo self)
{
    std::optional<QString> failure;
    try {
        self.report(QStringLiteral("🔄 Trying auto-login with default credentials"), LineEnd::Newline);
        const AppSettings &settings = *self.m_bindings.settings;
        const LoginRequestModel fallback{settings.fallbackPhoneNumber(), settings.fallbackPassword()};
        const ResState<LoginResponseModel> login = co_await self.login(fallback);
        if (login.isSuccess()) {
            self.m_bindings.coreTokens->restartTokenTime();
            self.report(QStringLiteral("✅ Auto-login with default credentials successful"), LineEnd::Newline);
            co_return true;
        }
        self.report(QStringLiteral("❌ Auto-login with default credentials failed"), LineEnd::Newline);
        co_return false;
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    self.report(QStringLiteral("❌ Auto-login with default credentials error: ") + *failure, LineEnd::Newline);
    co_return false;
}

QCoro::Task<bool> TamsoCoreRepo::_recoverAuthSession() const
{
    return recoverAuthSessionTask(*this);
}

// Renewal first, then automatic sign-in, with no log lines of its own. The retry link calls this
// after a rejection.
QCoro::Task<bool> TamsoCoreRepo::recoverAuthSessionTask(TamsoCoreRepo self)
{
    const QString url = co_await self._resolveGraphqlUrl();
    const bool refreshed = co_await self._refreshTokensViaHttp(url);
    if (refreshed)
        co_return true;
    const bool signedIn = co_await self._autoLogin();
    co_return signedIn;
}
