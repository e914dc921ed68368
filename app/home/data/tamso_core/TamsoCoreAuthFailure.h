#pragma once

#include "home/data/tamso_core/GraphqlRequest.h"
#include "home/data/tamso_core/GraphqlResponse.h"

#include <QString>

#include <exception>
#include <optional>

// How the core-service client tells an authentication failure from other
// failures, and which operations are never repeated after one.
namespace tamso_core {

// Only a server error can say so: HTTP status 401 or 403, or a parsed
// response that `_responseIndicatesAuthFailure` accepts.
bool _exceptionIndicatesAuthFailure(const std::exception &error);
// True at the first error whose extensions code is UNAUTHENTICATED or
// FORBIDDEN (any letter case), whose message speaks of missing
// authorisation, or of a token that is expired, invalid or a JWT.
bool _responseIndicatesAuthFailure(const GraphqlResponse &response);
// Sign-in and token renewal are never repeated after an authentication failure.
bool _isAuthRetrySkippedOperation(const GraphqlRequest &request);
std::optional<QString> _graphqlOperationName(const GraphqlRequest &request);

} // namespace tamso_core
