#pragma once

// Object names of the installation folder screen, for its style sheet and tests.
namespace SettingObjectNames {

inline constexpr const char *screen = "settingScreen";
inline constexpr const char *heading = "settingHeading";
inline constexpr const char *folderEdit = "settingFolderEdit";
inline constexpr const char *folderButton = "settingFolderButton";
inline constexpr const char *completeButton = "settingCompleteButton";
inline constexpr const char *progressOverlay = "settingProgressOverlay";
inline constexpr const char *progressCard = "settingProgressCard";
inline constexpr const char *progressMessage = "settingProgressMessage";
inline constexpr const char *progressBar = "settingProgressBar";
inline constexpr const char *nonEmptyFolderDialog = "settingNonEmptyFolderDialog";

} // namespace SettingObjectNames
