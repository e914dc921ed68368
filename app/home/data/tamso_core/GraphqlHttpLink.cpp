/*
 * Sends a GraphqlRequest to one URL as an HTTP POST and turns the reply into a one-element
 * response stream or an exception. requestBody builds the JSON body, post runs the exchange as a
 * coroutine, and readAnswer judges the status and the body. Error texts that quote the reply or
 * the server's messages pass through hideSensitiveValues with the request's sensitive values.
 */
#include "home/data/tamso_core/GraphqlHttpLink.h"

#include "home/data/tamso_core/GraphqlDocument.h"
#include "home/data/tamso_core/GraphqlLinkError.h"

#include <qcoro/qcoronetworkreply.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>

namespace {

QByteArray requestBody(const GraphqlRequest &request)
{
    // ordered_json keeps keys in insertion order, so the body reads query, operationName,
    // variables. operationName is left out for an anonymous operation.
    nlohmann::ordered_json body;
    body["query"] = request.document.toStdString();
    if (const std::optional<QString> name = graphqlOperationName(request.document))
        body["operationName"] = name->toStdString();
    body["variables"] = request.variables;
    return QByteArray::fromStdString(body.dump());
}

QString networkErrorText(const QNetworkReply &reply, int transferTimeoutMs)
{
    // The transfer timeout is the only thing that cancels a request here.
    const bool timedOut =
        reply.error() == QNetworkReply::OperationCanceledError || reply.error() == QNetworkReply::TimeoutError;
    // With no timeout set, a cancellation cannot be a timeout, so the reply's own error text is
    // used.
    if (timedOut && transferTimeoutMs > 0)
        return QStringLiteral("Network error: no answer within %1 ms").arg(transferTimeoutMs);
    return QStringLiteral("Network error: ") + reply.errorString();
}

} // namespace

GraphqlHttpLink::GraphqlHttpLink(QNetworkAccessManager *network, QUrl url, int transferTimeoutMs)
    : m_network(network)
    , m_url(std::move(url))
    , m_transferTimeoutMs(transferTimeoutMs)
{}

QCoro::Task<GraphqlResponseStream> GraphqlHttpLink::request(GraphqlRequest request, GraphqlForward)
{
    // Copies of the link's settings are passed to the static post, so the coroutine never reads
    // this link's members after it suspends.
    return post(m_network, m_url, m_transferTimeoutMs, std::move(request));
}

QCoro::Task<GraphqlResponseStream> GraphqlHttpLink::post(QNetworkAccessManager *network, QUrl url,
                                                         int transferTimeoutMs, GraphqlRequest request)
{
    QNetworkRequest http(url);
    http.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    http.setRawHeader("Accept", "application/graphql-response+json, application/json");
    for (const auto &[name, value] : request.headers)
        http.setRawHeader(name, value);
    if (transferTimeoutMs > 0)
        http.setTransferTimeout(transferTimeoutMs);

    // The QPointer becomes null if the reply is deleted while the coroutine waits. The check after
    // the wait reports that case as an abandoned request.
    QPointer<QNetworkReply> reply = network->post(http, requestBody(request));
    // The guard schedules deletion of the reply on every exit from the coroutine, whether it
    // returns normally or throws.
    const auto release = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });
    // co_await is given the raw reply pointer, while the QPointer stays available for the checks
    // after resuming.
    QNetworkReply *pending = reply.data();
    co_await pending;
    if (!reply)
        throw GraphqlNetworkError(QStringLiteral("Network error: the request was abandoned"));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A missing status attribute means no HTTP answer arrived, so this is raised as a network
    // error, not a server error.
    if (!status.isValid())
        throw GraphqlNetworkError(
            hideSensitiveValues(networkErrorText(*reply, transferTimeoutMs), request.sensitiveValues));
    GraphqlResponseStream responses;
    responses.append(readAnswer(status.toInt(), reply->readAll(), request.sensitiveValues));
    co_return responses;
}

GraphqlResponse GraphqlHttpLink::readAnswer(int statusCode, const QByteArray &body, const QStringList &sensitiveValues)
{
    // Parsing without exceptions yields a discarded value for invalid JSON, and fromJson rejects
    // that value as not an object.
    const auto json = nlohmann::ordered_json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    std::optional<GraphqlResponse> response = GraphqlResponse::fromJson(json);
    if (response) {
        for (GraphqlError &error : response->errors)
            error.message = hideSensitiveValues(error.message, sensitiveValues);
    }
    const bool success = statusCode >= 200 && statusCode < 300;
    // An error status is raised even when the body parsed. Example: HTTP 401 with one error
    // "Unauthorized" gives "Server responded with HTTP 401: Unauthorized" and carries the parsed
    // response.
    if (!success) {
        QString text = QStringLiteral("Server responded with HTTP %1").arg(statusCode);
        if (response && !response->errors.isEmpty())
            text += QStringLiteral(": ") + response->errorMessages();
        throw GraphqlServerError(statusCode, std::move(response), text);
    }
    // A 2xx status whose body is not a GraphQL response is also a server error, with no parsed
    // response attached.
    if (!response)
        throw GraphqlServerError(
            statusCode, std::nullopt,
            QStringLiteral("Server responded with HTTP %1 and a body that is not a GraphQL response").arg(statusCode));
    return *response;
}
