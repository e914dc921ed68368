#pragma once

#include "home/data/tamso_core/GraphqlRequest.h"

#include <QString>

// The operations the program sends to the core service, with their variables.
namespace TamsoCoreOperations {

extern const char *const kUserLogin;
extern const char *const kUserRefreshToken;
extern const char *const kGetKepwareDevices;
extern const char *const kCreateKepwareDevice;
extern const char *const kUpdateKepwareDevicePort;
extern const char *const kRemoveKepwareDevice;

// The password is a sensitive value of the request.
GraphqlRequest userLogin(const QString &phoneNumber, const QString &password);
// The refresh token is a sensitive value of the request.
GraphqlRequest userRefreshToken(const QString &refreshToken);
GraphqlRequest getKepwareDevices();
GraphqlRequest createKepwareDevice(const QString &deviceId, int port);
GraphqlRequest updateKepwareDevicePort(const QString &deviceId, int port);
GraphqlRequest removeKepwareDevice(const QString &deviceId);

} // namespace TamsoCoreOperations
