/*
 * Constructors that store the message text and, for server errors, the HTTP status and the
 * optional parsed response.
 */
#include "home/data/tamso_core/GraphqlLinkError.h"

GraphqlLinkError::GraphqlLinkError(QString text)
    : m_text(std::move(text))
{}

GraphqlServerError::GraphqlServerError(int statusCode, std::optional<GraphqlResponse> parsedResponse, QString text)
    : GraphqlLinkError(std::move(text))
    , m_statusCode(statusCode)
    , m_parsedResponse(std::move(parsedResponse))
{}
