/*
 * Each request waits for obtainToken and, when it finds a token, gets the bearer header and lists
 * the token among the request's sensitive values before it is forwarded. obtainToken prefers the
 * shared CoreSessionTokens and reads secure storage only when they hold no token.
 */
#include "home/data/tamso_core/TamsoGraphqlHeaderLink.h"

#include "common/Console.h"
#include "common/SecureStorage.h"
#include "home/data/tamso_core/CoreSessionTokens.h"
#include "home/data/tamso_core/StoredCredentials.h"

TamsoGraphqlHeaderLink::TamsoGraphqlHeaderLink(SecureStorage *storage, CoreSessionTokens *tokens)
    : m_storage(storage)
    , m_tokens(tokens)
{}

QCoro::Task<GraphqlResponseStream> TamsoGraphqlHeaderLink::request(GraphqlRequest request, GraphqlForward forward)
{
    return authorize(m_storage, m_tokens, std::move(request), std::move(forward));
}

QCoro::Task<GraphqlResponseStream> TamsoGraphqlHeaderLink::authorize(SecureStorage *storage, CoreSessionTokens *tokens,
                                                                     GraphqlRequest request, GraphqlForward forward)
{
    const std::optional<QString> token = co_await obtainToken(storage, tokens);
    if (token) {
        request.setHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token->toUtf8());
        request.sensitiveValues.append(*token);
    }
    // With no next link, the answer is an empty stream even though the header was set.
    if (!forward)
        co_return GraphqlResponseStream();
    GraphqlResponseStream responses = co_await forward(std::move(request));
    co_return responses;
}

QCoro::Task<std::optional<QString>> TamsoGraphqlHeaderLink::obtainToken(SecureStorage *storage,
                                                                        CoreSessionTokens *tokens)
{
    // A current token is used without touching storage.
    if (tokens->hasAccessToken())
        co_return tokens->accessToken();
    const ResState<SecureStorage::TextMap> stored = co_await storage->getAccessToken();
    // A storage failure is printed, and the request goes out without the header.
    if (stored.isFailed()) {
        Console::writeLine(QStringLiteral("❌ TamsoCoreRepo: Failed to get token from storage"));
        co_return std::nullopt;
    }
    const std::optional<QString> token = storedText(stored, SecureStorage::kAccessToken);
    if (!token)
        co_return std::nullopt;
    // Later requests then take the current-token branch and skip storage.
    tokens->setStoredToken(*token);
    co_return token;
}
