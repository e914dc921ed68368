#pragma once

#include <QString>

// What the folder check before a tool download finds at a folder.
enum class DirectoryStatus {
    doesNotExist,
    existsEmpty,
    existsNotEmpty,
};

// "DirectoryStatus.{value name}".
QString toString(DirectoryStatus status);
