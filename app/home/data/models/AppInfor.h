#pragma once

#include "home/data/models/TamsoCliModel.h"
#include "home/data/models/TamsoCoreModel.h"
#include "home/data/models/UserModel.h"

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
