#pragma once

#include "common/records/TamsoCliModel.h"
#include "common/records/TamsoCoreModel.h"
#include "common/records/UserModel.h"

#include <optional>

// The working copies of the current user, CLI and core records. One instance
// lives for the whole process (bound at start-up); its users change the
// records in place and store them through SecureStorage.
class AppInfor
{
public:
    std::optional<UserModel> userInfor;
    std::optional<TamsoCliModel> cliInfor;
    std::optional<TamsoCoreModel> coreInfor;
};
