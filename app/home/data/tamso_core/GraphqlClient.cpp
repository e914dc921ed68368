/*
 * Sends a request down the chained link function and turns each outcome into a GraphqlResult: no
 * chain, a GraphqlLinkError, an empty response stream, or the first response's data and errors.
 * The client alone sets the authentication-failure flag on the errors it builds.
 */
#include "home/data/tamso_core/GraphqlClient.h"

#include "home/data/tamso_core/GraphqlLinkError.h"
#include "home/data/tamso_core/TamsoCoreAuthFailure.h"

GraphqlOperationError GraphqlOperationError::fromLinkError(const QString &linkErrorText)
{
    GraphqlOperationError error;
    error.m_isLinkError = true;
    error.m_linkErrorText = linkErrorText;
    return error;
}

GraphqlOperationError GraphqlOperationError::fromGraphqlErrors(QList<GraphqlError> errors)
{
    GraphqlOperationError error;
    error.m_graphqlErrors = std::move(errors);
    return error;
}

QString GraphqlOperationError::toString() const
{
    if (m_isLinkError)
        return m_linkErrorText;
    // GraphQL errors go through a temporary GraphqlResponse, so their message text is formatted
    // the way GraphqlResponse::errorMessages formats it.
    GraphqlResponse response;
    response.errors = m_graphqlErrors;
    return QStringLiteral("GraphQL error: ") + response.errorMessages();
}

GraphqlClient::GraphqlClient(GraphqlLinks links)
    : m_entry(chainLinks(std::move(links)))
{}

QCoro::Task<GraphqlResult> GraphqlClient::send(GraphqlRequest request) const
{
    return sendThrough(m_entry, std::move(request));
}

QCoro::Task<GraphqlResult> GraphqlClient::sendThrough(GraphqlForward entry, GraphqlRequest request)
{
    GraphqlResult result;
    if (!entry) {
        result.error = GraphqlOperationError::fromLinkError(QStringLiteral("No link to send the request through"));
        co_return result;
    }
    GraphqlResponseStream responses;
    std::optional<QString> linkFailure;
    bool linkAuthFailure = false;
    try {
        // Only GraphqlLinkError is caught, and other exceptions leave the coroutine. The failure
        // is recorded here and turned into a result after the try.
        responses = co_await entry(std::move(request));
    } catch (const GraphqlLinkError &error) {
        linkFailure = error.text();
        linkAuthFailure = tamso_core::_exceptionIndicatesAuthFailure(error);
    }
    if (linkFailure) {
        result.error = GraphqlOperationError::fromLinkError(*linkFailure);
        result.error->m_isAuthFailure = linkAuthFailure;
        co_return result;
    }
    if (responses.isEmpty()) {
        result.error = GraphqlOperationError::fromLinkError(QStringLiteral("No response received"));
        co_return result;
    }
    // Only the first response in the stream is used. Its data is copied even when errors are also
    // present.
    const GraphqlResponse &response = responses.first();
    result.data = response.data;
    if (!response.errors.isEmpty()) {
        result.error = GraphqlOperationError::fromGraphqlErrors(response.errors);
        result.error->m_isAuthFailure = tamso_core::_responseIndicatesAuthFailure(response);
    }
    co_return result;
}
