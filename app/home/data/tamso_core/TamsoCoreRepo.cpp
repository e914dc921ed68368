/*
 * Talks to the core service. It picks the GraphQL endpoint from the stored port configuration,
 * signs in, and keeps the tokens it obtains. Its client sends each request through an auth-retry
 * link, a header link and the HTTP link, in that order. Each public coroutine method hands a copy
 * of the repo to a static task, so the running task owns its own repo instead of pointing back at
 * the object it was called on.
 */
#include "home/data/tamso_core/TamsoCoreRepo.h"

#include "common/AppException.h"
#include "common/AppLog.h"
#include "common/AppSettings.h"
#include "common/Console.h"
#include "common/SecureStorage.h"
#include "common/records/JsonFields.h"
#include "home/data/tamso_core/CoreSessionTokens.h"
#include "home/data/tamso_core/GraphqlHttpLink.h"
#include "home/data/tamso_core/TamsoCoreOperations.h"
#include "home/data/tamso_core/TamsoGraphqlAuthRetryLink.h"
#include "home/data/tamso_core/TamsoGraphqlHeaderLink.h"

#include <QUrl>

TamsoCoreRepo::TamsoCoreRepo(const AppBindings &bindings)
    : m_bindings(bindings)
{}

void TamsoCoreRepo::report(const QString &line, LineEnd end) const
{
    Console::writeLine(line);
    // Only the log copy gets a line break appended; the console line is written the same way
    // either way.
    m_bindings.appLog->append(end == LineEnd::Newline ? line + QLatin1Char('\n') : line);
}

int TamsoCoreRepo::transferTimeoutMs() const
{
    return m_bindings.settings->coreServiceRequestTimeoutMs();
}

// --- Endpoint and client ------------------------------------------------------

QCoro::Task<QString> TamsoCoreRepo::_resolveGraphqlUrl() const
{
    return resolveGraphqlUrlTask(*this);
}

QCoro::Task<QString> TamsoCoreRepo::resolveGraphqlUrlTask(TamsoCoreRepo self)
{
    const ResState<AppPortConfigModel> config = co_await self.m_bindings.secureStorage->loadAppPortConfig();
    if (config.isSuccess() && config.data() && config.data()->downlinkPort)
        co_return QStringLiteral("http://127.0.0.1:%1/graphql").arg(*config.data()->downlinkPort);
    co_return QString::fromLatin1(kDefaultGraphqlUrl);
}

QCoro::Task<GraphqlClient> TamsoCoreRepo::_getClient() const
{
    return getClientTask(*this);
}

QCoro::Task<GraphqlClient> TamsoCoreRepo::getClientTask(TamsoCoreRepo self)
{
    const QString url = co_await self._resolveGraphqlUrl();
    Console::writeLine(QStringLiteral("🔍 GraphQL URL: ") + url);
    const AppBindings &bindings = self.m_bindings;
    GraphqlLinks links;
    // The retry link comes first, so any request it passes on again goes once more through the
    // header link and the HTTP link. It gets its own repo built from the same bindings.
    links.push_back(std::make_shared<TamsoGraphqlAuthRetryLink>(TamsoCoreRepo(bindings)));
    links.push_back(std::make_shared<TamsoGraphqlHeaderLink>(bindings.secureStorage, bindings.coreTokens));
    // The timeout is read from settings each time a client is built.
    links.push_back(std::make_shared<GraphqlHttpLink>(bindings.network, QUrl(url), self.transferTimeoutMs()));
    co_return GraphqlClient(std::move(links));
}

GraphqlClient TamsoCoreRepo::plainClient(const QString &url) const
{
    GraphqlLinks links;
    // This client has only the HTTP link, so its requests get no added headers and are never
    // retried after an authentication failure.
    links.push_back(std::make_shared<GraphqlHttpLink>(m_bindings.network, QUrl(url), transferTimeoutMs()));
    return GraphqlClient(std::move(links));
}

QCoro::Task<> TamsoCoreRepo::keepObtainedTokens(QString accessToken, std::optional<QString> refreshToken) const
{
    return keepObtainedTokensTask(*this, std::move(accessToken), std::move(refreshToken));
}

QCoro::Task<> TamsoCoreRepo::keepObtainedTokensTask(TamsoCoreRepo self, QString accessToken,
                                                    std::optional<QString> refreshToken)
{
    // The in-memory token is set before the first save is awaited. A missing or empty refresh
    // token is not saved, so whatever is stored stays untouched.
    self.m_bindings.coreTokens->setObtainedToken(accessToken);
    co_await self.m_bindings.secureStorage->saveAccessToken(accessToken);
    if (refreshToken && !refreshToken->isEmpty())
        co_await self.m_bindings.secureStorage->saveRefreshToken(*refreshToken);
}

// --- Sign-in --------------------------------------------------------------------

QCoro::Task<ResState<LoginResponseModel>> TamsoCoreRepo::login(LoginRequestModel request) const
{
    return loginTask(*this, std::move(request));
}

QCoro::Task<ResState<LoginResponseModel>> TamsoCoreRepo::loginTask(TamsoCoreRepo self, LoginRequestModel request)
{
    // Every failure path both reports the reason and returns a failed state with code 0 and that
    // same reason.
    const auto fail = [&self](const QString &reason) {
        self.report(QStringLiteral("❌ TamsoCoreRepo: Login failed: ") + reason, LineEnd::Newline);
        return ResFailed<LoginResponseModel>(AppError{0, std::nullopt, QStringLiteral("Login failed: ") + reason});
    };
    std::optional<QString> raised;
    try {
        const GraphqlClient client = co_await self._getClient();
        const GraphqlRequest operation = TamsoCoreOperations::userLogin(request.phoneNumber, request.password);
        const GraphqlResult result = co_await client.send(operation);
        // An error carried in the result ends the sign-in with that error's text.
        if (result.error)
            co_return fail(result.error->toString());
        if (!result.data)
            co_return fail(QStringLiteral("No data received"));

        const auto payload = result.data->find("userLogin");
        if (payload == result.data->end() || !payload->is_object())
            throw TextFailure(QStringLiteral("the response has no userLogin object"));
        const std::optional<QString> accessToken = JsonFields::readOptionalText(*payload, "accessToken");
        const std::optional<QString> refreshToken = JsonFields::readOptionalText(*payload, "refreshToken");
        // Only the access token is required; a missing refresh token is allowed.
        if (!accessToken)
            co_return fail(QStringLiteral("No access token received"));

        co_await self.keepObtainedTokens(*accessToken, refreshToken);
        co_return ResSuccess<LoginResponseModel>(LoginResponseModel{*accessToken, refreshToken});
    } catch (const std::exception &error) {
        // The text is captured here, and the failure is returned after the handler ends.
        raised = exceptionText(error);
    }
    co_return fail(*raised);
}
