#pragma once

#include "bindings/AppBindings.h"
#include "common/PathStyle.h"
#include "common/StateHolder.h"
#include "home/data/bus_cli/BusCliRepo.h"
#include "home/logic/bus_cli/BusCliState.h"

#include <qcoro/qcorotask.h>

#include <QString>

struct TamsoCliModel;

// The installation flow (the tool is found or downloaded and the bus services
// made healthy) and the home dashboard's start and stop of the stack. One
// instance for the whole program; its flows never fail: failures become
// BusCliError. Callers must not start a flow while another one runs.
class BusCliCubit : public StateHolder<BusCliState>
{
public:
    explicit BusCliCubit(const AppBindings &bindings, PathStyle pathStyle = nativePathStyle(),
                         QObject *parent = nullptr);

    // Makes the tool ready in the CLI record's installation folder: uses it
    // when present, otherwise downloads it (unless the package's unpack folder
    // is already there and not empty, and `allowExistingInstall` is false).
    QCoro::Task<> ensureCliDownloadedOnly(bool allowExistingInstall = false);
    // Writes the stored ports into the tool, then starts database, broker and
    // core service.
    QCoro::Task<> startServicesWithReconfigure();
    // Stops core service, database and broker; the bus services keep running.
    QCoro::Task<> stopCoreDataDbServicesOnly();
    void resetInstallationFlow();
    // For the uninstall of the application state holder.
    void publishUninstallCliDone();

    // Points `basedCmd` of the CLI and core records at the tool folder inside
    // `folder` (Windows style: "/" as "\"). Nothing is stored. Throws
    // TextFailure when a record is missing.
    void _syncBasedCmdAfterExtract(const QString &folder);

private:
    TamsoCliModel &cliRecord() const;

    AppBindings m_bindings;
    PathStyle m_pathStyle;
    BusCliRepo m_repo;
};
