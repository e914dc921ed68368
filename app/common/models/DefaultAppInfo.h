#pragma once

#include "common/records/TamsoCliModel.h"
#include "common/records/TamsoCoreModel.h"
#include "common/records/UserModel.h"

// The default user, CLI and core records written after a sign-out or an
// uninstall ("userInfor", "cliInfor", "coreInfor").
struct DefaultAppInfo
{
    UserModel userInfor;
    TamsoCliModel cliInfor;
    TamsoCoreModel coreInfor;

    friend bool operator==(const DefaultAppInfo &, const DefaultAppInfo &) = default;
};
