/*
 * Holds one string constant per widget object name for the shell, menu actions, dialogs, log panel
 * and connection indicators. Each value is spelled exactly as its constant. Callers wrap it in
 * QLatin1String before setObjectName, as AppDialog does. Changing a value changes what every
 * lookup and selector must spell, while the constant's name stays the same.
 */
#pragma once

// Object names of the widgets that tests and the style sheet find. Screens and
// tests use these constants, never the texts.
namespace ObjectNames {

// Shell.
inline constexpr const char *rootShell = "rootShell";
// The caption strip and app bar names sit beside the content area's router and spinner. Values
// must stay distinct, because a lookup by object name returns only one match when several widgets
// share a name.
inline constexpr const char *captionStrip = "captionStrip";
inline constexpr const char *captionMinimiseButton = "captionMinimiseButton";
inline constexpr const char *captionHideButton = "captionHideButton";
inline constexpr const char *appBar = "appBar";
inline constexpr const char *appBarTitle = "appBarTitle";
inline constexpr const char *menuButton = "menuButton";
inline constexpr const char *contentArea = "contentArea";
inline constexpr const char *router = "router";
inline constexpr const char *contentSpinner = "contentSpinner";
inline constexpr const char *busyOverlay = "busyOverlay";
inline constexpr const char *busyOverlayText = "busyOverlayText";
inline constexpr const char *sideMenu = "sideMenu";
inline constexpr const char *sideMenuFooter = "sideMenuFooter";
inline constexpr const char *noticeBar = "noticeBar";
// A separate name from contentSpinner and busyOverlay, so each of the three can be found and
// styled on its own.
inline constexpr const char *loadingScreen = "loadingScreen";

// The support bundle's list of contents.
inline constexpr const char *supportBundleDialog = "supportBundleDialog";

// Side-menu actions.
inline constexpr const char *actionHome = "actionHome";
// Each side-menu action carries the prefix action followed by the entry it stands for.
inline constexpr const char *actionKepware = "actionKepware";
inline constexpr const char *actionFleet = "actionFleet";
inline constexpr const char *actionUninstall = "actionUninstall";
inline constexpr const char *actionSeeLogs = "actionSeeLogs";
inline constexpr const char *actionSupportBundle = "actionSupportBundle";
inline constexpr const char *actionCheckUpdate = "actionCheckUpdate";
inline constexpr const char *actionLogout = "actionLogout";

// Dialogs.
inline constexpr const char *errorDialog = "errorDialog";
// These four name the parts of the error dialog built by AppDialog. dialogPath exists only when a
// path was given, so a lookup for it may find nothing.
inline constexpr const char *dialogTitle = "dialogTitle";
inline constexpr const char *dialogMessage = "dialogMessage";
inline constexpr const char *dialogPath = "dialogPath";
inline constexpr const char *dialogOkButton = "dialogOkButton";
inline constexpr const char *closeRequestDialog = "closeRequestDialog";
inline constexpr const char *exitWhileWorkingDialog = "exitWhileWorkingDialog";
inline constexpr const char *coreUpdatedDialog = "coreUpdatedDialog";
inline constexpr const char *allLatestDialog = "allLatestDialog";
inline constexpr const char *criticalErrorDialog = "criticalErrorDialog";
inline constexpr const char *uninstallDialog = "uninstallDialog";
// The uninstall dialog's password field and its confirm and cancel buttons, found by these names
// rather than by their texts.
inline constexpr const char *uninstallPasswordEdit = "uninstallPasswordEdit";
inline constexpr const char *uninstallConfirmButton = "uninstallConfirmButton";
inline constexpr const char *uninstallCancelButton = "uninstallCancelButton";

// Log panel.
inline constexpr const char *logPanel = "logPanel";
// The log panel's parts: the text view, a search field with its match count, and the save, copy
// and done buttons.
inline constexpr const char *logText = "logText";
inline constexpr const char *logDoneButton = "logDoneButton";
inline constexpr const char *logSearchField = "logSearchField";
inline constexpr const char *logMatchCount = "logMatchCount";
inline constexpr const char *logSaveButton = "logSaveButton";
inline constexpr const char *logCopyButton = "logCopyButton";

// Connection indicators.
inline constexpr const char *connectivityIndicator = "connectivityIndicator";
// The DNS update dialog and its three edits and two buttons share the dnsUpdate prefix.
inline constexpr const char *dnsConnectionStatus = "dnsConnectionStatus";
inline constexpr const char *dnsUpdateDialog = "dnsUpdateDialog";
inline constexpr const char *dnsUpdateDnsEdit = "dnsUpdateDnsEdit";
inline constexpr const char *dnsUpdateUplinkEdit = "dnsUpdateUplinkEdit";
inline constexpr const char *dnsUpdateDownlinkEdit = "dnsUpdateDownlinkEdit";
inline constexpr const char *dnsUpdateSaveButton = "dnsUpdateSaveButton";
inline constexpr const char *dnsUpdateCancelButton = "dnsUpdateCancelButton";

} // namespace ObjectNames
