#pragma once

#include "home/data/tamso_core/GraphqlLink.h"

#include <QUrl>

class QNetworkAccessManager;

// The last link: POSTs the request as JSON ("query", "operationName",
// "variables") and reads the answer as the GraphQL over HTTP convention gives
// it. Raises GraphqlNetworkError without an HTTP answer and GraphqlServerError
// for an error status or a body that is not a GraphQL response. Texts taken
// from the answer have the request's sensitive values hidden.
class GraphqlHttpLink : public GraphqlLink
{
public:
    // `network` must outlive every request sent through this link. A request
    // that receives nothing for `transferTimeoutMs` is abandoned (0: wait for
    // ever).
    GraphqlHttpLink(QNetworkAccessManager *network, QUrl url, int transferTimeoutMs);

    QCoro::Task<GraphqlResponseStream> request(GraphqlRequest request, GraphqlForward forward) override;

    // The response for an HTTP answer; raises GraphqlServerError as above.
    static GraphqlResponse readAnswer(int statusCode, const QByteArray &body, const QStringList &sensitiveValues);

private:
    static QCoro::Task<GraphqlResponseStream> post(QNetworkAccessManager *network, QUrl url, int transferTimeoutMs,
                                                   GraphqlRequest request);

    QNetworkAccessManager *m_network;
    QUrl m_url;
    int m_transferTimeoutMs;
};
