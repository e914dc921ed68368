#pragma once

#include "common/AppException.h"
#include "home/data/tamso_core/GraphqlResponse.h"

#include <QString>

#include <optional>

// A failure of a link, raised instead of a response: the transport failed or
// the server's answer was not a usable GraphQL response.
class GraphqlLinkError : public AppException
{
public:
    explicit GraphqlLinkError(QString text);
    QString text() const override { return m_text; }

private:
    QString m_text;
};

// The server answered, but with an HTTP error status or a body that is not a
// GraphQL response. Carries the status and, where the body could be read, the
// parsed response.
class GraphqlServerError : public GraphqlLinkError
{
public:
    GraphqlServerError(int statusCode, std::optional<GraphqlResponse> parsedResponse, QString text);

    int statusCode() const { return m_statusCode; }
    const std::optional<GraphqlResponse> &parsedResponse() const { return m_parsedResponse; }

private:
    int m_statusCode;
    std::optional<GraphqlResponse> m_parsedResponse;
};

// No HTTP answer at all: refused or closed connection, no answer in time.
class GraphqlNetworkError : public GraphqlLinkError
{
public:
    using GraphqlLinkError::GraphqlLinkError;
};
