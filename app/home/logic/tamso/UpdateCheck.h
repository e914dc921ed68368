#pragma once

#include "bindings/AppBindings.h"
#include "home/data/bus_cli/BusCliRepo.h"
#include "home/logic/tamso/TamsoState.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// The update run of the tool, the core service and this program, for the
// application state holder. An old tool is first upgraded from the release
// repository's zip package; a current one is asked (through its dispatcher
// probes) whether this program, the tool or the core service has something
// newer. The stored CLI and core records follow each update.
//
// A cheap value: every coroutine works on a copy of it. The run changes the
// program-wide AppInfor records and store; it publishes nothing itself.
class UpdateCheck
{
public:
    // Called with the notice text when the program is handed over to the
    // tool's dispatcher, just before the program ends.
    using HandOverNotice = std::function<void(const QString &message)>;

    struct Outcome
    {
        // The state the run ends with; nothing when the program was handed
        // over to the dispatcher or the owner went away.
        std::optional<TamsoState> finalState;
        // Set when the core service was updated, to be published before the end.
        std::optional<QString> newCoreVersion;
    };

    // The run stops at the next step once `owner` is gone.
    UpdateCheck(AppBindings bindings, BusCliRepo repo, QPointer<QObject> owner,
                std::chrono::milliseconds handOverPause, HandOverNotice onHandOver);

    QCoro::Task<Outcome> run() const;

    static inline const QString kTargetToolVersion = QStringLiteral("1.0.1");
    static inline const QString kTargetCoreVersion = QStringLiteral("1.1.1");

private:
    // The working values the steps pass on.
    struct Run
    {
        QString installationDir;
        QString commandPath;
        QString currentToolVersion;
        QString appVersion;
        bool legacy = false;      // the tool is older than the zip upgrade version
        bool stillLegacy = false; // ... and still is after the upgrade
        bool toolUpdate = false;
        bool coreUpdate = false;
        bool dispatcherRan = false;
        bool updated = false;
        bool stopped = false; // handed over or abandoned: nothing more runs
        std::optional<QString> newCoreVersion;
    };

    Run startRun() const;
    QCoro::Task<Run> readCurrentToolVersion(Run run) const;
    QCoro::Task<Run> decideWhatToUpdate(Run run) const;
    // The dispatcher asked for a program update, then the two probes.
    QCoro::Task<Run> runDispatcherAndProbes(Run run) const;
    QCoro::Task<Run> handOverToDispatcher(Run run, QString message) const;
    QCoro::Task<Run> upgradeLegacyTool(Run run) const;
    QCoro::Task<Run> updateToolThroughItself(Run run) const;
    QCoro::Task<Run> updateCore(Run run) const;
    static Outcome finish(const Run &run);

    QCoro::Task<> storeCliRecord() const;
    QCoro::Task<> storeCoreRecord() const;

    AppBindings m_bindings;
    BusCliRepo m_repo;
    QPointer<QObject> m_owner;
    std::chrono::milliseconds m_handOverPause;
    HandOverNotice m_onHandOver;
};
