#pragma once

#include <QString>

// What is at a folder path, for the folder check before a download and the
// deletion of an installation. A folder that cannot be listed, or a path whose
// kind cannot be read, is never taken for a missing or an empty folder.
enum class FolderContent {
    missing, // nothing there, or something that is not a folder
    empty,
    notEmpty,
};

// Throws FileSystemFailure when the path cannot be examined or the folder
// cannot be listed (no permission, a broken file system, ...).
FolderContent inspectFolder(const QString &path);
