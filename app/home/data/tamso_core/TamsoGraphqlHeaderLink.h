#pragma once

#include "home/data/tamso_core/GraphqlLink.h"

class CoreSessionTokens;
class SecureStorage;

// Puts "Authorization: Bearer {token}" on every request that passes, with the
// current access token, or else the stored one (which then becomes current).
// Without a token the request goes out without the header.
class TamsoGraphqlHeaderLink : public GraphqlLink
{
public:
    // Both must outlive every request (they are program-wide objects).
    TamsoGraphqlHeaderLink(SecureStorage *storage, CoreSessionTokens *tokens);

    QCoro::Task<GraphqlResponseStream> request(GraphqlRequest request, GraphqlForward forward) override;

private:
    static QCoro::Task<GraphqlResponseStream> authorize(SecureStorage *storage, CoreSessionTokens *tokens,
                                                        GraphqlRequest request, GraphqlForward forward);
    static QCoro::Task<std::optional<QString>> obtainToken(SecureStorage *storage, CoreSessionTokens *tokens);

    SecureStorage *m_storage;
    CoreSessionTokens *m_tokens;
};
