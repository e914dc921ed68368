#pragma once

#include "bindings/AppBindings.h"
#include "common/ResState.h"
#include "common/models/KepwareDevice.h"
#include "common/models/LoginRequestModel.h"
#include "common/models/LoginResponseModel.h"
#include "home/data/tamso_core/GraphqlClient.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The client side of the local core service's GraphQL interface: sign-in,
// the token policy (renewal ahead of use and after a rejection, automatic
// re-sign-in) and the Kepware device operations. Operations never throw; they
// answer a ResState and put their failure lines on the operation log and the
// console.
//
// Cheap to copy: it holds only the program-wide objects it was given, and
// every coroutine works on a copy of the repository taken when it starts. All
// copies share the bound CoreSessionTokens.
class TamsoCoreRepo
{
public:
    explicit TamsoCoreRepo(const AppBindings &bindings);

    // The AppError code of a failure because the service refused the session
    // (no token could be had, or the token was still refused after renewal
    // and sign-in with the stored credentials were tried).
    static constexpr int kSessionRefusedCode = 401;

    QCoro::Task<ResState<LoginResponseModel>> login(LoginRequestModel request) const;

    // --- Kepware devices (each under the token policy) ----------------------
    QCoro::Task<ResState<QList<KepwareDevice>>> getKepwareDevices() const;
    QCoro::Task<ResState<KepwareDevice>> createKepwareDevice(QString deviceId, int port) const;
    QCoro::Task<ResState<KepwareDevice>> updateKepwareDevicePort(QString deviceId, int port) const;
    // The identifier passed in, whatever the service answered about it.
    QCoro::Task<ResState<QString>> deleteKepwareDevice(QString deviceId) const;

    // --- Endpoint and client -------------------------------------------------
    // "http://127.0.0.1:{downlinkPort}/graphql" from the stored port
    // configuration, kDefaultGraphqlUrl without one.
    QCoro::Task<QString> _resolveGraphqlUrl() const;
    // A new client: retry link, header link, HTTP link, in that order.
    QCoro::Task<GraphqlClient> _getClient() const;

    // --- Token policy ----------------------------------------------------------
    // Runs `action` unless no token can be had at all, in which case the answer
    // is the 401 failure "Authentication required. Please login first.".
    template <typename T>
    QCoro::Task<ResState<T>> _withTokenRefresh(std::function<QCoro::Task<ResState<T>>()> action) const
    {
        return withTokenRefreshTask<T>(*this, std::move(action));
    }
    QCoro::Task<bool> _shouldRefreshToken() const;
    QCoro::Task<bool> _hasStoredToken() const;
    QCoro::Task<bool> _refreshAccessToken() const;
    QCoro::Task<bool> _refreshTokensViaHttp(QString url) const;
    QCoro::Task<bool> _autoLogin() const;
    QCoro::Task<bool> _recoverAuthSession() const;

    static constexpr const char *kDefaultGraphqlUrl = "http://127.0.0.1:12345/graphql";
    // A token obtained by this process is renewed before use from this age on.
    static constexpr qint64 kTokenRenewalAgeMs = 23LL * 60 * 60 * 1000;

private:
    // Where a failure line appended to the operation log ends.
    enum class LineEnd { None, Newline };

    // Prints `line` and appends it to the operation log.
    void report(const QString &line, LineEnd end) const;
    // Nothing when the action may run; the 401 failure otherwise.
    QCoro::Task<std::optional<AppError>> ensureAccessToken() const;
    // Sets the current token, then stores the tokens.
    QCoro::Task<> keepObtainedTokens(QString accessToken, std::optional<QString> refreshToken) const;
    // A client with the HTTP link only, for token renewal.
    GraphqlClient plainClient(const QString &url) const;
    int transferTimeoutMs() const;

    template <typename T>
    static QCoro::Task<ResState<T>> withTokenRefreshTask(TamsoCoreRepo self,
                                                         std::function<QCoro::Task<ResState<T>>()> action)
    {
        const std::optional<AppError> refusal = co_await self.ensureAccessToken();
        if (refusal)
            co_return ResFailed<T>(*refusal);
        ResState<T> result = co_await action();
        co_return result;
    }

    static QCoro::Task<ResState<LoginResponseModel>> loginTask(TamsoCoreRepo self, LoginRequestModel request);
    static QCoro::Task<QString> resolveGraphqlUrlTask(TamsoCoreRepo self);
    static QCoro::Task<GraphqlClient> getClientTask(TamsoCoreRepo self);
    static QCoro::Task<std::optional<AppError>> ensureAccessTokenTask(TamsoCoreRepo self);
    static QCoro::Task<> keepObtainedTokensTask(TamsoCoreRepo self, QString accessToken,
                                                std::optional<QString> refreshToken);
    static QCoro::Task<bool> shouldRefreshTokenTask(TamsoCoreRepo self);
    static QCoro::Task<bool> hasStoredTokenTask(TamsoCoreRepo self);
    static QCoro::Task<bool> refreshAccessTokenTask(TamsoCoreRepo self);
    static QCoro::Task<bool> refreshTokensViaHttpTask(TamsoCoreRepo self, QString url);
    static QCoro::Task<bool> autoLoginTask(TamsoCoreRepo self);
    static QCoro::Task<bool> loginWithFallbackCredentials(TamsoCoreRepo self);
    static QCoro::Task<bool> recoverAuthSessionTask(TamsoCoreRepo self);

    // --- Kepware devices: the shape every operation shares ----------------------
    struct DeviceOperation;
    template <typename T>
    static QCoro::Task<ResState<T>> runDeviceOperation(TamsoCoreRepo self, DeviceOperation operation,
                                                       GraphqlRequest request,
                                                       std::function<ResState<T>(const nlohmann::ordered_json &)> read);

    AppBindings m_bindings;
};
