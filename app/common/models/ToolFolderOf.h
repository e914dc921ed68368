#pragma once

#include "common/models/AppInfor.h"

#include <QString>

// The folder of the tool as its record names it ("basedCmd"); empty when
// there are no records or no tool record.
inline QString toolFolderOf(const AppInfor *appInfor)
{
    return appInfor && appInfor->cliInfor ? appInfor->cliInfor->basedCmd : QString();
}
