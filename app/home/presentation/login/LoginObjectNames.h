/*
 * One constant string for each login-screen widget that LoginScreen names through this namespace.
 * Each value has a "login" prefix, which keeps it apart from other screens' names. The form, the
 * field labels and the popup's OK button get literal names inside LoginScreen instead.
 */
#pragma once

// Object names of the login screen, for tests and the style sheet.
namespace LoginObjectNames {

inline constexpr const char *screen = "loginScreen";
inline constexpr const char *userNameEdit = "loginUserNameEdit";
inline constexpr const char *userNameMessage = "loginUserNameMessage";
inline constexpr const char *passwordEdit = "loginPasswordEdit";
inline constexpr const char *passwordMessage = "loginPasswordMessage";
inline constexpr const char *showPasswordAction = "loginShowPasswordAction";
inline constexpr const char *signInButton = "loginSignInButton";
inline constexpr const char *signInSpinner = "loginSignInSpinner";
inline constexpr const char *errorPopup = "loginErrorPopup";
inline constexpr const char *errorPopupMessage = "loginErrorPopupMessage";

} // namespace LoginObjectNames
