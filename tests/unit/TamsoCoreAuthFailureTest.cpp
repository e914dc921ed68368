#include "home/data/tamso_core/TamsoCoreAuthFailure.h"

#include "home/data/tamso_core/GraphqlHttpLink.h"
#include "home/data/tamso_core/GraphqlLinkError.h"
#include "home/data/tamso_core/TamsoCoreOperations.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace tamso_core;
using Json = nlohmann::ordered_json;

GraphqlResponse responseWith(QList<GraphqlError> errors)
{
    GraphqlResponse response;
    response.errors = std::move(errors);
    return response;
}

GraphqlError error(const char *message, Json extensions = nullptr)
{
    return GraphqlError{QString::fromUtf8(message), std::move(extensions)};
}

struct ResponseCase
{
    const char *name;
    GraphqlResponse response;
    bool authFailure;
};

TEST(TamsoCoreAuthFailureTest, ResponseErrorsThatMeanAuthenticationFailed)
{
    const ResponseCase cases[] = {
        {"no errors", responseWith({}), false},
        {"code in lower case", responseWith({error("Something", {{"code", "unauthenticated"}})}), true},
        {"forbidden code", responseWith({error("Something", {{"code", "FORBIDDEN"}})}), true},
        {"other code", responseWith({error("Something", {{"code", "BAD_USER_INPUT"}})}), false},
        {"code that is not a text", responseWith({error("Something", {{"code", 401}})}), false},
        {"JWT token expired in any case", responseWith({error("JWT Token EXPIRED")}), true},
        {"token invalid", responseWith({error("The token is invalid")}), true},
        {"invalid input only", responseWith({error("The input is invalid")}), false},
        {"unauthorised", responseWith({error("Unauthorized access")}), true},
        {"not authenticated", responseWith({error("User is not authenticated")}), true},
        {"authentication required", responseWith({error("Authentication required")}), true},
        {"access denied", responseWith({error("ACCESS DENIED for this device")}), true},
        {"a later error decides", responseWith({error("Device not found"), error("Token expired")}), true},
        {"no error matches", responseWith({error("Device not found"), error("Port taken")}), false},
    };
    for (const ResponseCase &testCase : cases)
        EXPECT_EQ(_responseIndicatesAuthFailure(testCase.response), testCase.authFailure) << testCase.name;
}

TEST(TamsoCoreAuthFailureTest, OnlyServerErrorsCanMeanAuthenticationFailed)
{
    EXPECT_TRUE(_exceptionIndicatesAuthFailure(GraphqlServerError(403, std::nullopt, QStringLiteral("x"))));
    EXPECT_TRUE(_exceptionIndicatesAuthFailure(GraphqlServerError(401, std::nullopt, QStringLiteral("x"))));
    EXPECT_TRUE(_exceptionIndicatesAuthFailure(GraphqlServerError(
        500, responseWith({error("Something", {{"code", "UNAUTHENTICATED"}})}), QStringLiteral("x"))));
    EXPECT_FALSE(_exceptionIndicatesAuthFailure(
        GraphqlServerError(500, responseWith({error("Device not found")}), QStringLiteral("x"))));
    EXPECT_FALSE(_exceptionIndicatesAuthFailure(GraphqlServerError(400, std::nullopt, QStringLiteral("x"))));
    EXPECT_FALSE(_exceptionIndicatesAuthFailure(GraphqlNetworkError(QStringLiteral("Connection refused"))));
    EXPECT_FALSE(_exceptionIndicatesAuthFailure(std::runtime_error("401 Unauthorized")));
}

TEST(TamsoCoreAuthFailureTest, SignInAndRenewalAreNeverRepeated)
{
    using namespace TamsoCoreOperations;
    EXPECT_TRUE(_isAuthRetrySkippedOperation(userLogin(QStringLiteral("0900000000"), QStringLiteral("pw"))));
    EXPECT_TRUE(_isAuthRetrySkippedOperation(userRefreshToken(QStringLiteral("refresh"))));
    EXPECT_FALSE(_isAuthRetrySkippedOperation(getKepwareDevices()));
    EXPECT_FALSE(_isAuthRetrySkippedOperation(createKepwareDevice(QStringLiteral("Ch.D"), 502)));
    EXPECT_FALSE(_isAuthRetrySkippedOperation(updateKepwareDevicePort(QStringLiteral("Ch.D"), 503)));
    EXPECT_FALSE(_isAuthRetrySkippedOperation(removeKepwareDevice(QStringLiteral("Ch.D"))));
    GraphqlRequest anonymous;
    anonymous.document = QStringLiteral("mutation { userLogin(input: {}) { accessToken } }");
    EXPECT_FALSE(_isAuthRetrySkippedOperation(anonymous));
    EXPECT_EQ(_graphqlOperationName(anonymous), std::nullopt);
}

// --- Reading HTTP answers ---------------------------------------------------------

// The link error the answer raises, or nothing when it gives a response.
std::optional<QString> readFailure(int status, const char *body, const QStringList &sensitive = {})
{
    try {
        GraphqlHttpLink::readAnswer(status, QByteArray(body), sensitive);
        return std::nullopt;
    } catch (const GraphqlLinkError &failure) {
        return failure.text();
    }
}

TEST(GraphqlHttpLinkTest, AnswersThatAreNotGraphqlResponsesAreServerErrors)
{
    EXPECT_EQ(readFailure(200, R"({"data": {"a": 1}})"), std::nullopt);
    EXPECT_EQ(readFailure(200, R"({"errors": [{"message": "no"}], "data": null})"), std::nullopt);
    EXPECT_EQ(readFailure(200, "<html>"),
              QStringLiteral("Server responded with HTTP 200 and a body that is not a GraphQL response"));
    EXPECT_EQ(readFailure(200, R"({"result": 1})"),
              QStringLiteral("Server responded with HTTP 200 and a body that is not a GraphQL response"));
    EXPECT_EQ(readFailure(200, R"({"data": 5})"),
              QStringLiteral("Server responded with HTTP 200 and a body that is not a GraphQL response"));
    EXPECT_EQ(readFailure(401, ""), QStringLiteral("Server responded with HTTP 401"));
    EXPECT_EQ(readFailure(500, R"({"errors": [{"message": "Boom"}, {"message": "Again"}]})"),
              QStringLiteral("Server responded with HTTP 500: Boom; Again"));

    try {
        GraphqlHttpLink::readAnswer(403, R"({"errors": [{"message": "No", "extensions": {"code": "FORBIDDEN"}}]})", {});
        ADD_FAILURE() << "a 403 answer must raise";
    } catch (const GraphqlServerError &failure) {
        EXPECT_EQ(failure.statusCode(), 403);
        ASSERT_TRUE(failure.parsedResponse());
        EXPECT_TRUE(_responseIndicatesAuthFailure(*failure.parsedResponse()));
    }
}

TEST(GraphqlHttpLinkTest, SensitiveValuesRepeatedByTheServiceAreHidden)
{
    const QStringList sensitive{QStringLiteral("Secret#1"), QStringLiteral("tok-abc")};
    EXPECT_EQ(readFailure(400, R"({"errors": [{"message": "Wrong password Secret#1 for tok-abc"}]})", sensitive),
              QStringLiteral("Server responded with HTTP 400: Wrong password <hidden> for <hidden>"));

    const GraphqlResponse response = GraphqlHttpLink::readAnswer(
        200, R"({"errors": [{"message": "Variable got invalid value Secret#1"}]})", sensitive);
    ASSERT_EQ(response.errors.size(), 1);
    EXPECT_EQ(response.errors[0].message, QStringLiteral("Variable got invalid value <hidden>"));
}

} // namespace
