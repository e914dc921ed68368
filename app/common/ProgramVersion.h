#pragma once

#include <QString>

namespace platform {
struct PlatformServices;
}

// This program's product version as the platform reports it, build metadata
// included ("1.2.0+4f3c"); empty when it cannot be read.
QString productVersionText(const platform::PlatformServices *platform);

// The version the program shows and compares: the product version up to any
// "+"; empty when it cannot be read.
QString programVersion(const platform::PlatformServices *platform);
