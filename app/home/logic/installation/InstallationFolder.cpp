/*
 * Derives the two folder fields from a chosen folder and copies them into whichever of the CLI and
 * core records exist. Both records get identical values, and an absent record is skipped.
 */
#include "home/logic/installation/InstallationFolder.h"

#include "home/data/bus_cli/StackConstants.h"
#include "common/models/AppInfor.h"

InstallationFolder installationFolderFor(const QString &folder, PathStyle style)
{
    return InstallationFolder{folder, joinPath(folder, Stack::toolFolderName, style)};
}

void applyInstallationFolder(AppInfor &appInfor, const InstallationFolder &folder)
{
    if (appInfor.cliInfor) {
        appInfor.cliInfor->installationDir = folder.installationDir;
        appInfor.cliInfor->basedCmd = folder.basedCmd;
    }
    if (appInfor.coreInfor) {
        appInfor.coreInfor->installationDir = folder.installationDir;
        appInfor.coreInfor->basedCmd = folder.basedCmd;
    }
}
