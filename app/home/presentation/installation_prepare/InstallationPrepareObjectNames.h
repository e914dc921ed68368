#pragma once

// Object names of the installation progress screen, for its style sheet and tests.
namespace InstallationPrepareObjectNames {

inline constexpr const char *screen = "installationPrepareScreen";
inline constexpr const char *statusText = "installationPrepareStatusText";
inline constexpr const char *progressBar = "installationPrepareProgressBar";
inline constexpr const char *spinner = "installationPrepareSpinner";
inline constexpr const char *nonEmptyFolderDialog = "installationPrepareNonEmptyFolderDialog";

} // namespace InstallationPrepareObjectNames
