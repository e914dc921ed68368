#pragma once

#include "home/data/tamso_core/GraphqlLink.h"
#include "home/data/tamso_core/TamsoCoreRepo.h"

// Marks a request that is already the repetition after an authentication
// failure, so it is never repeated again.
struct TamsoGraphqlAuthRetriedEntry
{};

// Repeats a request once when the service rejects it as unauthenticated and
// the session could be recovered (token renewal, else automatic sign-in). The
// repetition passes the later links again, so it carries the new token.
// Sign-in and token renewal themselves are passed through untouched.
class TamsoGraphqlAuthRetryLink : public GraphqlLink
{
public:
    explicit TamsoGraphqlAuthRetryLink(TamsoCoreRepo repo);

    QCoro::Task<GraphqlResponseStream> request(GraphqlRequest request, GraphqlForward forward) override;

private:
    static QCoro::Task<GraphqlResponseStream> retryOnAuthFailure(TamsoCoreRepo repo, GraphqlRequest request,
                                                                 GraphqlForward forward);

    TamsoCoreRepo m_repo;
};
