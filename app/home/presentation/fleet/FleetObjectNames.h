/*
 * Fixed strings that the fleet screen, its reporting lines and its settings dialog pass to
 * setObjectName, grouped as the screen and its table page first, then the dialog's fields and
 * buttons.
 */
#pragma once

// Object names of the fleet view's widgets, for the style sheet and tests.
namespace FleetObjectNames {

inline constexpr const char *screen = "fleetScreen";
inline constexpr const char *title = "fleetTitle";
inline constexpr const char *filterEdit = "fleetFilterEdit";
inline constexpr const char *allSitesCheck = "fleetAllSitesCheck";
inline constexpr const char *settingsButton = "fleetSettingsButton";
inline constexpr const char *reportingStatus = "fleetReportingStatus";
inline constexpr const char *summary = "fleetSummary";
inline constexpr const char *offPage = "fleetOffPage";
inline constexpr const char *offHeading = "fleetOffHeading";
inline constexpr const char *offText = "fleetOffText";
inline constexpr const char *table = "fleetTable";
// Names the QTimer that refreshes the table's ages, so tests can find an object that is not a
// widget.
inline constexpr const char *ageTimer = "fleetAgeTimer";

// The settings dialog.
inline constexpr const char *settingsDialog = "fleetSettingsDialog";
inline constexpr const char *enabledCheck = "fleetEnabledCheck";
inline constexpr const char *brokerEdit = "fleetBrokerEdit";
inline constexpr const char *siteEdit = "fleetSiteEdit";
inline constexpr const char *prefixEdit = "fleetPrefixEdit";
inline constexpr const char *caFileEdit = "fleetCaFileEdit";
inline constexpr const char *caFileBrowseButton = "fleetCaFileBrowseButton";
inline constexpr const char *userEdit = "fleetUserEdit";
inline constexpr const char *passwordEdit = "fleetPasswordEdit";
// Every field label of the settings dialog gets this one name, so many widgets share it and the
// style sheet can treat them alike.
inline constexpr const char *fieldLabel = "fleetFieldLabel";
// The dialog's own reporting line; the screen's copy of the same line uses reportingStatus
// instead.
inline constexpr const char *dialogStatus = "fleetDialogStatus";
inline constexpr const char *dialogError = "fleetDialogError";
inline constexpr const char *saveButton = "fleetSaveButton";
inline constexpr const char *closeButton = "fleetCloseButton";

} // namespace FleetObjectNames
