#pragma once

#include "common/PathStyle.h"

#include <QString>

class AppInfor;

// The folder fields of the CLI and core records for one installation folder:
// the folder itself, and the tool folder inside it.
struct InstallationFolder
{
    QString installationDir;
    QString basedCmd;

    friend bool operator==(const InstallationFolder &, const InstallationFolder &) = default;
};

// `folder` as it is, and `folder` followed by the style's separator and "tamso-bus-cli".
InstallationFolder installationFolderFor(const QString &folder, PathStyle style = nativePathStyle());

// Points the CLI and core records held by `appInfor` (those present) at `folder`.
// Nothing is stored.
void applyInstallationFolder(AppInfor &appInfor, const InstallationFolder &folder);
