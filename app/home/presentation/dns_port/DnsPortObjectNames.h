/*
 * Gathers the object-name strings as constants, so the screen, its dialogs and code that looks
 * widgets up by name share one spelling. Renaming a constant here renames the widget wherever the
 * constant is used, but not in a style sheet or test that spells out the string itself.
 */
#pragma once

// Object names of the DNS and port screen and its dialogs, for its style
// sheet and tests.
namespace DnsPortObjectNames {

inline constexpr const char *screen = "dnsPortScreen";
inline constexpr const char *heading = "dnsPortHeading";
inline constexpr const char *fieldLabel = "dnsPortFieldLabel";
inline constexpr const char *portHeading = "dnsPortPortHeading";
inline constexpr const char *dnsEdit = "dnsPortDnsEdit";
inline constexpr const char *portEdit = "dnsPortPortEdit";
inline constexpr const char *proceedButton = "dnsPortProceedButton";
inline constexpr const char *proceedSpinner = "dnsPortProceedSpinner";

// Names given to message dialogs opened from the screen, passed in as their objectName option.
inline constexpr const char *validationDialog = "dnsPortValidationDialog";
inline constexpr const char *coreStopDialog = "dnsPortCoreStopDialog";

// The login dialog's names use their own "coreLogin" prefix rather than the screen's.
inline constexpr const char *loginDialog = "coreLoginDialog";
inline constexpr const char *loginErrorBox = "coreLoginErrorBox";
inline constexpr const char *loginPrompt = "coreLoginPrompt";
inline constexpr const char *loginFieldLabel = "coreLoginFieldLabel";
inline constexpr const char *loginPhoneEdit = "coreLoginPhoneEdit";
inline constexpr const char *loginPasswordEdit = "coreLoginPasswordEdit";
inline constexpr const char *loginCancelButton = "coreLoginCancelButton";
inline constexpr const char *loginButton = "coreLoginButton";

} // namespace DnsPortObjectNames
