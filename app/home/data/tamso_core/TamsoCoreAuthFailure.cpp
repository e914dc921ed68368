/*
 * Classifies a failure as an authentication failure by HTTP status, by an error's extensions code,
 * or by words in its message. It also exempts the sign-in and token-renewal operations from
 * retries, by reading the operation name from the request's document.
 */
#include "home/data/tamso_core/TamsoCoreAuthFailure.h"

#include "home/data/tamso_core/GraphqlDocument.h"
#include "home/data/tamso_core/GraphqlLinkError.h"

namespace tamso_core {

namespace {

bool hasAuthFailureCode(const GraphqlError &error)
{
    if (!error.extensions.is_object())
        return false;
    const auto code = error.extensions.find("code");
    if (code == error.extensions.end() || !code->is_string())
        return false;
    const QString upper = QString::fromStdString(code->get<std::string>()).toUpper();
    return upper == QLatin1String("UNAUTHENTICATED") || upper == QLatin1String("FORBIDDEN");
}

bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (text.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

bool hasAuthFailureMessage(const GraphqlError &error)
{
    // The message is lower-cased first, and "unauthor" covers both "unauthorized" and
    // "unauthorised". Example: "Token has expired" matches through the token rule. "Invalid input"
    // does not match, since it never mentions a token.
    const QString message = error.message.toLower();
    if (containsAny(message, {"unauthor", "not authenticated", "authentication required", "access denied"}))
        return true;
    return message.contains(QLatin1String("token")) && containsAny(message, {"expired", "invalid", "jwt"});
}

} // namespace

bool _exceptionIndicatesAuthFailure(const std::exception &error)
{
    const auto *serverError = dynamic_cast<const GraphqlServerError *>(&error);
    // Network errors and every other exception type are never counted as authentication failures.
    if (!serverError)
        return false;
    if (serverError->statusCode() == 401 || serverError->statusCode() == 403)
        return true;
    // A status that is not 401 or 403, such as 500, still counts when its parsed response carries
    // an authentication error.
    return serverError->parsedResponse() && _responseIndicatesAuthFailure(*serverError->parsedResponse());
}

bool _responseIndicatesAuthFailure(const GraphqlResponse &response)
{
    for (const GraphqlError &error : response.errors) {
        if (hasAuthFailureCode(error) || hasAuthFailureMessage(error))
            return true;
    }
    return false;
}

bool _isAuthRetrySkippedOperation(const GraphqlRequest &request)
{
    const std::optional<QString> name = _graphqlOperationName(request);
    // An anonymous operation has no name and compares unequal to both names, so it is not exempt.
    return name == QLatin1String("UserLogin") || name == QLatin1String("UserRefreshToken");
}

std::optional<QString> _graphqlOperationName(const GraphqlRequest &request)
{
    return graphqlOperationName(request.document);
}

} // namespace tamso_core
