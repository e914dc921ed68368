#pragma once

#include "bindings/AppBindings.h"
#include "common/StateHolder.h"
#include "common/models/KepwareDevice.h"
#include "home/data/spreadsheet/DeviceImportUndo.h"
#include "home/logic/kepware/KepwareFileOutcome.h"
#include "home/logic/kepware/KepwareFileWorkState.h"
#include "home/logic/shell/RunningWork.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>

#include <optional>

class AppLog;
class FileQuestions;
class SecureStorage;
class TamsoCoreCubit;

// The Kepware devices screen's file operations, from the operator's question
// to the outcome: the project export, the port sync of an existing project,
// the spreadsheet template and the spreadsheet import. Reading, parsing,
// generating and writing files runs off the window's thread; the state says
// which step the operator waits for, and `rowProgress` how far an import is.
//
// Each operation ends in an outcome for a notice, or in nothing: the operator
// cancelled, or left the screen (`isStillAsking()`), in which case it stops at
// its next step. A file the operator chose to save is written even then.
//
// `questions` must outlive this object; the device holder may go at any time.
// `shownDevices` is the list on screen, used when a fresh load fails.
//
// The export, the sync and an import's rows count as running work
// (`AppBindings::runningWork`) while they run; an import asked to stop there
// because the program ends stops before its next row and logs how far it got.
// What the last import changed is stored ("kepware_last_import"), so that it
// can be taken back after a restart.
class KepwareFileFlows : public StateHolder<KepwareFileWorkState>
{
    Q_OBJECT
public:
    // Each outcome's text also goes to the bindings' operation log as a line.
    KepwareFileFlows(TamsoCoreCubit *devices, FileQuestions *questions, const AppBindings &bindings,
                     QObject *parent = nullptr);

    // Takes up the stored record of the last import, unless an import of
    // this object's lifetime has already left its own.
    QCoro::Task<> loadStoredImport();

    QCoro::Task<std::optional<KepwareFileOutcome>> exportProject(QList<KepwareDevice> shownDevices);
    QCoro::Task<std::optional<KepwareFileOutcome>> syncPorts(QList<KepwareDevice> shownDevices);
    QCoro::Task<std::optional<KepwareFileOutcome>> downloadTemplate();
    QCoro::Task<std::optional<KepwareFileOutcome>> importSpreadsheet(QList<KepwareDevice> shownDevices);

    // Takes back the last import, once the operator confirms (the question
    // names the devices to delete that changed since): deletes the devices it
    // created and puts the ports it changed back. What fails stays to be
    // taken back again.
    QCoro::Task<std::optional<KepwareFileOutcome>> undoLastImport();
    // True while the last import left something to take back.
    bool canUndoLastImport() const { return !m_lastImport.isEmpty(); }

    // True while an import sends its rows to the core service.
    bool isImportingRows() const;

signals:
    // Rows of the sheet handled so far out of all of them, during an import.
    void rowProgress(int rowsDone, int rowsTotal);
    // canUndoLastImport() may have changed.
    void lastImportChanged();

private:
    bool isStillWanted() const;
    void showWork(const QString &title, bool importingRows = false);
    void showIdle();
    // The devices after a fresh load: the loaded list, or `shownDevices` when
    // the load failed. Nothing when the operator left meanwhile.
    QCoro::Task<std::optional<QList<KepwareDevice>>> loadLatestDevices(QList<KepwareDevice> shownDevices);

    QCoro::Task<std::optional<KepwareFileOutcome>> exportSteps(QList<KepwareDevice> shownDevices);
    QCoro::Task<std::optional<KepwareFileOutcome>> syncSteps(QList<KepwareDevice> shownDevices);
    QCoro::Task<std::optional<KepwareFileOutcome>> templateSteps();
    QCoro::Task<std::optional<KepwareFileOutcome>> importSteps(QList<KepwareDevice> shownDevices);
    QCoro::Task<std::optional<KepwareFileOutcome>> undoSteps();
    void rememberImport(DeviceImportUndo undo);

    QPointer<TamsoCoreCubit> m_devices;
    FileQuestions *m_questions;
    AppLog *m_operationLog;     // program-wide
    SecureStorage *m_store;     // program-wide
    RunningWork *m_runningWork; // program-wide
    DeviceImportUndo m_lastImport;
    // An import has set m_lastImport: the stored record is older.
    bool m_importRemembered = false;
};
