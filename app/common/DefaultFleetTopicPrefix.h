#pragma once

// The topic prefix of the fleet when the settings name none. The settings
// fall back to it, so it lives below them; FleetTopic names it too.
inline constexpr const char *kDefaultFleetTopicPrefix = "tamso/fleet";
