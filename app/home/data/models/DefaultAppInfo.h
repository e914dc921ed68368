#pragma once

#include "home/data/models/TamsoCliModel.h"
#include "home/data/models/TamsoCoreModel.h"
#include "home/data/models/UserModel.h"

// The default user, CLI and core records written after a sign-out or an
// uninstall ("userInfor", "cliInfor", "coreInfor").
struct DefaultAppInfo
{
    UserModel userInfor;
    TamsoCliModel cliInfor;
    TamsoCoreModel coreInfor;

    friend bool operator==(const DefaultAppInfo &, const DefaultAppInfo &) = default;
};
