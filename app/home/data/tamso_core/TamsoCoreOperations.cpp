/*
 * Holds the GraphQL documents the program sends and builds a GraphqlRequest for each one with its
 * variables. Each builder puts its values into the JSON shape that the matching document declares.
 * Login, token renewal and device creation use a single "input" object, while the port update and
 * device removal use top-level variables. The login and refresh documents are named UserLogin and
 * UserRefreshToken, the names the auth-failure check uses to exempt them from retries.
 */
#include "home/data/tamso_core/TamsoCoreOperations.h"

namespace TamsoCoreOperations {

const char *const kUserLogin = R"(mutation UserLogin($input: UserLoginInput!) {
  userLogin(input: $input) {
    accessToken
    refreshToken
  }
})";

const char *const kUserRefreshToken = R"(mutation UserRefreshToken($input: UserRefreshTokenInput!) {
  userRefreshToken(input: $input) {
    accessToken
    refreshToken
  }
})";

const char *const kGetKepwareDevices = R"(query GetKepwareDevices {
  getAllKepwareDevices {
    deviceId
    orderNumber
    port
  }
})";

const char *const kCreateKepwareDevice = R"(mutation CreateKepwareDevice($input: CreateKepwareDeviceInput!) {
  createKepwareDevice(input: $input) {
    deviceId
    orderNumber
    port
  }
})";

const char *const kUpdateKepwareDevicePort = R"(mutation UpdateKepwareDevicePort($deviceId: String!, $port: Int!) {
  updateKepwareDevicePort(deviceId: $deviceId, port: $port) {
    deviceId
    orderNumber
    port
  }
})";

const char *const kRemoveKepwareDevice = R"(mutation RemoveKepwareDevice($deviceId: String!) {
  removeKepwareDevice(deviceId: $deviceId)
})";

namespace {

using Json = nlohmann::ordered_json;

// Variables default to an empty object, so a request without any still sends "variables": {}.
GraphqlRequest operation(const char *document, Json variables = Json::object())
{
    GraphqlRequest request;
    request.document = QString::fromUtf8(document);
    request.variables = std::move(variables);
    return request;
}

} // namespace

GraphqlRequest userLogin(const QString &phoneNumber, const QString &password)
{
    Json input;
    input["phoneNumber"] = phoneNumber.toStdString();
    input["password"] = password.toStdString();
    // A default-constructed json is null and becomes an object at the first key assignment.
    Json variables;
    variables["input"] = std::move(input);
    GraphqlRequest request = operation(kUserLogin, std::move(variables));
    // With the password registered, GraphqlHttpLink replaces it with "<hidden>" in error texts
    // built from the answer. An empty password is ignored there.
    request.sensitiveValues.append(password);
    return request;
}

GraphqlRequest userRefreshToken(const QString &refreshToken)
{
    Json input;
    input["refreshToken"] = refreshToken.toStdString();
    Json variables;
    variables["input"] = std::move(input);
    GraphqlRequest request = operation(kUserRefreshToken, std::move(variables));
    request.sensitiveValues.append(refreshToken);
    return request;
}

GraphqlRequest getKepwareDevices()
{
    // This query declares no variables, so the default empty object is sent.
    return operation(kGetKepwareDevices);
}

GraphqlRequest createKepwareDevice(const QString &deviceId, int port)
{
    Json input;
    input["deviceId"] = deviceId.toStdString();
    input["port"] = port;
    Json variables;
    variables["input"] = std::move(input);
    return operation(kCreateKepwareDevice, std::move(variables));
}

GraphqlRequest updateKepwareDevicePort(const QString &deviceId, int port)
{
    Json variables;
    variables["deviceId"] = deviceId.toStdString();
    // These keys match the document's $deviceId and $port directly, with no input wrapper.
    variables["port"] = port;
    return operation(kUpdateKepwareDevicePort, std::move(variables));
}

GraphqlRequest removeKepwareDevice(const QString &deviceId)
{
    Json variables;
    variables["deviceId"] = deviceId.toStdString();
    return operation(kRemoveKepwareDevice, std::move(variables));
}

} // namespace TamsoCoreOperations
