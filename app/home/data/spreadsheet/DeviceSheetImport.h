#pragma once

#include "common/models/KepwareDevice.h"
#include "home/data/spreadsheet/DeviceImportCounts.h"
#include "home/data/spreadsheet/DeviceImportPlan.h"
#include "home/data/spreadsheet/DeviceImportUndo.h"
#include "home/data/spreadsheet/DeviceSheet.h"
#include "home/data/spreadsheet/KepwareDeviceSink.h"

#include <qcoro/qcorotask.h>

#include <QList>

#include <functional>
#include <memory>

// Called with the number of rows handled so far and the number of rows in
// all: once with 0 before the first row, then after every row that holds a
// value (empty rows are passed over at once).
using DeviceImportProgress = std::function<void(int rowsDone, int rowsTotal)>;

// Imports the rows of `sheet` one after the other: a valid row whose id is
// not among `knownDevices` (exact text) creates the device; one whose id is
// known with another port changes the port; one whose port already matches,
// every row the row rules reject and every empty row is ignored. A device created or changed
// by an earlier row counts as known with its new port for later rows. Each
// call to `sink` finishes before the next row is read; a refusal (false or an
// exception) counts as failed and the import goes on.
//
// Everything is taken by value and the sink is shared, so the import may
// outlive its caller. `progress` runs on every row: when it refers to an
// object that may go away (a screen), it must guard that object itself.
QCoro::Task<DeviceImportCounts> importDeviceSheetRows(std::shared_ptr<KepwareDeviceSink> sink, DeviceSheet sheet,
                                                      QList<KepwareDevice> knownDevices,
                                                      DeviceImportProgress progress = {});

struct DeviceImportResult
{
    DeviceImportCounts counts;
    DeviceImportUndo undo; // what the core service did, to take it back
    bool stopped = false;  // asked to stop (DeviceImportRun) before the last row
};

// An import as others may follow it while it runs: what the core service did
// so far, how many rows were handled, and a request to stop before the next
// row (the row on its way to the core service is finished first).
struct DeviceImportRun
{
    DeviceImportUndo undo;
    int rowsDone = 0;
    int rowsTotal = 0;
    bool stopRequested = false;
};

// Carries out `plan`, made for a core service that knows `knownDevices`, row
// after row as above: the same decisions (DeviceImportDecisions), so when the
// core service does every call the counts are the plan's expected counts. A
// refused call makes later rows of its device decide again. `run`, when
// given, is kept up to date row by row and may stop the import.
QCoro::Task<DeviceImportResult> carryOutDeviceImport(std::shared_ptr<KepwareDeviceSink> sink, DeviceImportPlan plan,
                                                     QList<KepwareDevice> knownDevices,
                                                     DeviceImportProgress progress = {},
                                                     std::shared_ptr<DeviceImportRun> run = {});
