/*
 * Fixed ASCII strings that the screen code hands to setObjectName through QLatin1String, so the
 * code that names a widget and any code that looks it up by name share one spelling. Each name is
 * an inline constexpr pointer, so every file that includes the header uses the same definition
 * without a separate one to link. The namespace only groups the constants and holds no types or
 * functions.
 */
#pragma once

// Object names of the Kepware devices screen's widgets, for its style sheet
// and its tests.
namespace KepwareDevicesObjectNames {

// Set on the screen widget itself, together with Qt::WA_StyledBackground, so a style sheet rule on
// this name can paint the screen's background.
inline constexpr const char *screen = "kepwareDevicesScreen";
inline constexpr const char *titleBar = "kepwareTitleBar";
inline constexpr const char *title = "kepwareTitle";
// The auto-raised tool button that reloads the device list; it also receives the screen's initial
// focus.
inline constexpr const char *refreshButton = "kepwareRefreshButton";

// Action buttons, in their order on screen.
inline constexpr const char *actions = "kepwareActions";
// The add button also carries the dynamic property "tone" set to "primary", which a style sheet
// can match alongside this name.
inline constexpr const char *addButton = "kepwareAddButton";
inline constexpr const char *importButton = "kepwareImportButton";
inline constexpr const char *templateButton = "kepwareTemplateButton";
inline constexpr const char *syncButton = "kepwareSyncButton";
inline constexpr const char *exportButton = "kepwareExportButton";
// At the right of the actions, shown while the last import can be taken back.
inline constexpr const char *undoImportButton = "kepwareUndoImportButton";

// Content pages.
inline constexpr const char *loadingPage = "kepwareLoading";
inline constexpr const char *loadingText = "kepwareLoadingText";
// One page serves both a failed load and a refused session; only its detail text and the sign-in
// button differ between the two.
inline constexpr const char *errorPage = "kepwareLoadError";
inline constexpr const char *errorHeading = "kepwareLoadErrorHeading";
// The word-wrapped label that shows the failing state's own message; it can be selected with the
// mouse.
inline constexpr const char *errorDetail = "kepwareLoadErrorDetail";
inline constexpr const char *retryButton = "kepwareRetryButton";
// Visible only for a refused session; pressing it navigates to "/login".
inline constexpr const char *signInAgainButton = "kepwareSignInAgainButton";
inline constexpr const char *emptyPage = "kepwareEmpty";
inline constexpr const char *emptyHeading = "kepwareEmptyHeading";
inline constexpr const char *emptyText = "kepwareEmptyText";
// Names the QScrollArea. The widget inside it, rebuilt with every new device list, is named
// "kepwareGroupList" where it is built, not here.
inline constexpr const char *listPage = "kepwareDeviceList";

// Group and device cards.
inline constexpr const char *groupCard = "kepwareGroupCard";
inline constexpr const char *groupHeader = "kepwareGroupHeader";
inline constexpr const char *groupName = "kepwareGroupName";
inline constexpr const char *groupBadge = "kepwareGroupBadge";
inline constexpr const char *groupChevron = "kepwareGroupChevron";
inline constexpr const char *deviceCard = "kepwareDeviceCard";
inline constexpr const char *deviceIcon = "kepwareDeviceIcon";
inline constexpr const char *deviceId = "kepwareDeviceId";
inline constexpr const char *deviceOrder = "kepwareDeviceOrder";
inline constexpr const char *devicePort = "kepwareDevicePort";
inline constexpr const char *editPortButton = "kepwareEditPortButton";
inline constexpr const char *deleteButton = "kepwareDeleteButton";

// Dialogs.
inline constexpr const char *addDialog = "kepwareAddDeviceDialog";
inline constexpr const char *addIdEdit = "kepwareAddDeviceIdEdit";
inline constexpr const char *addPortEdit = "kepwareAddDevicePortEdit";
inline constexpr const char *addConfirmButton = "kepwareAddDeviceConfirmButton";
inline constexpr const char *addCancelButton = "kepwareAddDeviceCancelButton";
inline constexpr const char *editDialog = "kepwareEditPortDialog";
inline constexpr const char *editDeviceId = "kepwareEditPortDeviceId";
inline constexpr const char *editPortEdit = "kepwareEditPortEdit";
inline constexpr const char *editSaveButton = "kepwareEditPortSaveButton";
inline constexpr const char *editCancelButton = "kepwareEditPortCancelButton";
// In the add and edit dialogs: why an exported project would leave the device out.
inline constexpr const char *exportWarning = "kepwareExportWarning";
inline constexpr const char *deleteDialog = "kepwareDeleteDeviceDialog";
inline constexpr const char *deleteConfirmButton = "kepwareDeleteDeviceConfirmButton";
inline constexpr const char *deleteCancelButton = "kepwareDeleteDeviceCancelButton";
// What a spreadsheet import would do, before it sends anything.
inline constexpr const char *importPreviewDialog = "kepwareImportPreviewDialog";
inline constexpr const char *importPreviewCounts = "kepwareImportPreviewCounts";
inline constexpr const char *importPreviewTable = "kepwareImportPreviewTable";
inline constexpr const char *importPreviewConfirmButton = "kepwareImportPreviewConfirmButton";
inline constexpr const char *importPreviewCancelButton = "kepwareImportPreviewCancelButton";
inline constexpr const char *undoImportDialog = "kepwareUndoImportDialog";
inline constexpr const char *undoImportConfirmButton = "kepwareUndoImportConfirmButton";
inline constexpr const char *undoImportCancelButton = "kepwareUndoImportCancelButton";

// The card over the screen while a long file operation runs.
inline constexpr const char *workOverlay = "kepwareWorkOverlay";
inline constexpr const char *workCard = "kepwareWorkCard";
inline constexpr const char *workTitle = "kepwareWorkTitle";
inline constexpr const char *workProgressText = "kepwareWorkProgressText";
inline constexpr const char *workProgressBar = "kepwareWorkProgressBar";

} // namespace KepwareDevicesObjectNames
