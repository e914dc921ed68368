/*
 * Declares the factory that returns the caller-owned Windows platform services.
 */
#pragma once

#include "platform/PlatformServices.h"

namespace platform {
std::unique_ptr<PlatformServices> createWindowsPlatformServices();
} // namespace platform
