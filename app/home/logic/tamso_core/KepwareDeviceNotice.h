#pragma once

#include "home/logic/tamso_core/TamsoCoreState.h"

#include <QString>

#include <optional>

// What the operator is told when a device is created, has its port changed
// or is deleted, or when that fails: the Kepware screen's notice and the
// operation log's line. Nothing for the holder's other states.
struct KepwareDeviceNotice
{
    bool failure = false;
    QString text;
    bool operator==(const KepwareDeviceNotice &) const = default;
};

std::optional<KepwareDeviceNotice> kepwareDeviceNoticeOf(const TamsoCoreState &state);
