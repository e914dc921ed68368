#pragma once

#include "bindings/AppBindings.h"
#include "common/PathStyle.h"
#include "home/logic/bus_cli/ServiceChangeGuard.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class BusCliCubit;

// How "Hoàn thành" on the installation folder ended.
struct InstallationFolderOutcome
{
    enum class Kind {
        Refused,  // `text` is the error to show; the operator may press again
        Prepared, // the installation flow has made the tool ready, or reported why not
        Busy,     // another flow is changing the services: nothing done, the operator was told why
    };
    Kind kind = Kind::Prepared;
    QString text;
    bool operator==(const InstallationFolderOutcome &) const = default;
};

// The first step of the installation wizard: the folder the stack goes into.
// A folder chosen in the file chooser points the CLI and core records at it;
// completing the choice stores the folder (its marker, the pointer beside the
// program and both records) and has the installation flow make the tool ready
// there. A folder this program installed into before may hold the tool already.
class InstallationFolderFlow : public QObject
{
    Q_OBJECT
public:
    using ClaimServiceChange = std::function<std::optional<ServiceChangeGuard::Pass>()>;

    // `stillWanted` tells whether the operator is still on the screen;
    // `claimServiceChange` claims the one flow that may change the services
    // (the tool's preparation starts the bus services).
    InstallationFolderFlow(AppBindings bindings, BusCliCubit *busCli, PathStyle style,
                           std::function<bool()> stillWanted, ClaimServiceChange claimServiceChange,
                           QObject *parent = nullptr);

    // The folder the CLI record names; empty without one.
    QString recordedFolder() const;
    // Points the records at `folder`; nothing is stored until the choice is completed.
    void choose(const QString &folder);
    // Nothing when the operator left before the folder was stored.
    QCoro::Task<std::optional<InstallationFolderOutcome>> complete(QString typed);

private:
    AppBindings m_bindings;
    BusCliCubit *m_busCli;
    PathStyle m_style;
    std::function<bool()> m_stillWanted;
    ClaimServiceChange m_claimServiceChange;
};
