#pragma once

#include "home/data/tamso_core/GraphqlLink.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// Why an operation gave no clean result: a link failure, or GraphQL errors in
// the response. `toString()` is the client's description of it.
class GraphqlOperationError
{
public:
    static GraphqlOperationError fromLinkError(const QString &linkErrorText);
    static GraphqlOperationError fromGraphqlErrors(QList<GraphqlError> errors);

    bool isLinkError() const { return m_isLinkError; }
    const QList<GraphqlError> &graphqlErrors() const { return m_graphqlErrors; }
    // The service refused the session (tamso_core::_exceptionIndicatesAuthFailure
    // or _responseIndicatesAuthFailure), even after the retry link's renewal.
    bool isAuthFailure() const { return m_isAuthFailure; }
    // The link error's text, or "GraphQL error: " and the messages.
    QString toString() const;

private:
    friend class GraphqlClient; // tells an authentication failure when it makes the error

    bool m_isLinkError = false;
    QString m_linkErrorText;
    QList<GraphqlError> m_graphqlErrors;
    bool m_isAuthFailure = false;
};

// The result of one operation. When `error` is set, `data` is not to be used.
struct GraphqlResult
{
    std::optional<nlohmann::ordered_json> data;
    std::optional<GraphqlOperationError> error;
};

// Sends operations through a chain of links and turns what comes back into a
// result. The client keeps no cache: every operation goes to the service.
// Cheap to copy; a copy shares the chain.
class GraphqlClient
{
public:
    explicit GraphqlClient(GraphqlLinks links);

    // Link failures and GraphQL errors come back in the result; any other
    // exception of a link propagates.
    QCoro::Task<GraphqlResult> send(GraphqlRequest request) const;

private:
    static QCoro::Task<GraphqlResult> sendThrough(GraphqlForward entry, GraphqlRequest request);

    GraphqlForward m_entry;
};
