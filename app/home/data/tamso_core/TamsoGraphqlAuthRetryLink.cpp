/*
 * Wraps each request, through a static coroutine working on a copy of the repository, in at most
 * one authentication recovery. A rejection can come back as a thrown GraphqlLinkError or as a
 * response in the stream. Either one triggers _recoverAuthSession, and on success a copy of the
 * request marked with TamsoGraphqlAuthRetriedEntry is sent down the chain again. A request that
 * already carries the mark is never recovered a second time.
 */
#include "home/data/tamso_core/TamsoGraphqlAuthRetryLink.h"

#include "home/data/tamso_core/GraphqlLinkError.h"
#include "home/data/tamso_core/TamsoCoreAuthFailure.h"

#include <exception>

using namespace tamso_core;

TamsoGraphqlAuthRetryLink::TamsoGraphqlAuthRetryLink(TamsoCoreRepo repo)
    : m_repo(std::move(repo))
{}

QCoro::Task<GraphqlResponseStream> TamsoGraphqlAuthRetryLink::request(GraphqlRequest request, GraphqlForward forward)
{
    return retryOnAuthFailure(m_repo, std::move(request), std::move(forward));
}

QCoro::Task<GraphqlResponseStream>
TamsoGraphqlAuthRetryLink::retryOnAuthFailure(TamsoCoreRepo repo, GraphqlRequest request, GraphqlForward forward)
{
    // With no next link there is nothing to send, so the answer is an empty stream.
    if (!forward)
        co_return GraphqlResponseStream();
    if (_isAuthRetrySkippedOperation(request)) {
        GraphqlResponseStream passed = co_await forward(std::move(request));
        co_return passed;
    }
    // The mark is read, and the retry copy is made, before `request` is moved into `forward`
    // below.
    const bool alreadyRetried = request.context.has<TamsoGraphqlAuthRetriedEntry>();
    GraphqlRequest retry = request;
    retry.context = request.context.with<TamsoGraphqlAuthRetriedEntry>();

    GraphqlResponseStream firstAttempt;
    std::exception_ptr linkFailure;
    // Only GraphqlLinkError is examined; any other exception propagates unchanged.
    bool failureMayRecover = false;
    try {
        firstAttempt = co_await forward(std::move(request));
    } catch (const GraphqlLinkError &error) {
        linkFailure = std::current_exception();
        failureMayRecover = !alreadyRetried && _exceptionIndicatesAuthFailure(error);
    }
    if (linkFailure) {
        // The original error is rethrown when the request was already retried, when it is not an
        // authentication failure, or when recovery fails.
        if (!failureMayRecover)
            std::rethrow_exception(linkFailure);
        const bool recovered = co_await repo._recoverAuthSession();
        if (!recovered)
            std::rethrow_exception(linkFailure);
        GraphqlResponseStream retried = co_await forward(std::move(retry));
        co_return retried;
    }

    GraphqlResponseStream relayed;
    for (const GraphqlResponse &response : firstAttempt) {
        // Responses before the first rejection are relayed as they are. For [ok, rejected, x] with
        // a successful recovery, the result is [ok, retried responses…]. When recovery fails, the
        // rejected response is relayed and the loop goes on, so a later rejection tries recovery
        // again.
        if (!alreadyRetried && _responseIndicatesAuthFailure(response)) {
            const bool recovered = co_await repo._recoverAuthSession();
            if (recovered) {
                // The rest of the first attempt is dropped with this response.
                GraphqlResponseStream retried = co_await forward(std::move(retry));
                relayed.append(retried);
                co_return relayed;
            }
        }
        relayed.append(response);
    }
    co_return relayed;
}
