#pragma once

// Object names of the service ports screen, for its style sheet and tests.
namespace ServicePortsObjectNames {

inline constexpr const char *screen = "servicePortsScreen";
inline constexpr const char *heading = "servicePortsHeading";
inline constexpr const char *databasePortField = "databasePortField";
inline constexpr const char *dataPortField = "dataPortField";
// Inside each port field.
inline constexpr const char *portFieldLabel = "portFieldLabel";
inline constexpr const char *portEdit = "portEdit";
inline constexpr const char *portStatus = "portStatus";
inline constexpr const char *doneButton = "servicePortsDoneButton";
inline constexpr const char *stopServicesDialog = "stopServicesDialog";

} // namespace ServicePortsObjectNames
