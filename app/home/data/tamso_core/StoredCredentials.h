#pragma once

#include "common/SecureStorage.h"
#include "common/models/LoginRequestModel.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

// The non-empty text under `key` of a successful raw read of the secure
// store; nothing when the read failed or the text is missing or empty.
std::optional<QString> storedText(const ResState<SecureStorage::TextMap> &result, const char *key);

// The phone number and password of the last successful core-service sign-in,
// when both are stored and not empty. `storage` must outlive the task (it is
// the program-wide store).
QCoro::Task<std::optional<LoginRequestModel>> loadStoredCredentials(SecureStorage *storage);
