/*
 * Declares the factory for the Linux set of platform services.
 */
#pragma once

#include "platform/PlatformServices.h"

namespace platform {
std::unique_ptr<PlatformServices> createLinuxPlatformServices();
} // namespace platform
