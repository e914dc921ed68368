/*
 * Runs a device-sheet import as a coroutine. importDeviceSheetRows plans the sheet against the
 * known devices and hands the plan to carryOutDeviceImport. That function walks the planned lines
 * in order, decides each valid line again through DeviceImportDecisions, and awaits the sink's
 * create or port-change call before moving to the next line. Each call that succeeds updates the
 * decisions and the undo record in the shared DeviceImportRun, while a refused call is counted as
 * failed. Progress is reported after each line, and a stop request is checked before each line.
 */
#include "home/data/spreadsheet/DeviceSheetImport.h"

#include "common/EventLoopTurns.h"

#include <algorithm>

namespace {

using SinkCall = QCoro::Task<bool> (KepwareDeviceSink::*)(QString deviceId, int port);

// The sink's answer to `call`, with an exception counted as a refusal.
QCoro::Task<bool> answerOf(std::shared_ptr<KepwareDeviceSink> sink, SinkCall call, QString deviceId, int port)
{
    // The try covers both starting the call and awaiting it, so an exception thrown at either
    // point turns into false.
    try {
        QCoro::Task<bool> answer = ((*sink).*call)(deviceId, port);
        const bool done = co_await std::move(answer);
        co_return done;
    } catch (...) {
        co_return false;
    }
}

} // namespace

QCoro::Task<DeviceImportCounts> importDeviceSheetRows(std::shared_ptr<KepwareDeviceSink> sink, DeviceSheet sheet,
                                                      QList<KepwareDevice> knownDevices, DeviceImportProgress progress)
{
    // The plan is made against the same known devices that the carrying out starts from, so its
    // expected counts match when every call succeeds.
    DeviceImportPlan plan = planDeviceImport(std::move(sheet), knownDevices);
    QCoro::Task<DeviceImportResult> importing =
        carryOutDeviceImport(std::move(sink), std::move(plan), std::move(knownDevices), std::move(progress));
    const DeviceImportResult result = co_await std::move(importing);
    co_return result.counts;
}

QCoro::Task<DeviceImportResult> carryOutDeviceImport(std::shared_ptr<KepwareDeviceSink> sink, DeviceImportPlan plan,
                                                     QList<KepwareDevice> knownDevices, DeviceImportProgress progress,
                                                     std::shared_ptr<DeviceImportRun> run)
{
    // Rows that need no call to the core service (ignored ones, a sink that
    // answers at once) are handled without waiting: a large sheet gives the
    // window its turns.
    EventLoopTurns turns;
    // After this the decisions are the only record of known devices used; the list itself is not
    // read again.
    DeviceImportDecisions decisions(knownDevices);
    knownDevices.clear();

    DeviceImportResult result;
    DeviceImportCounts &counts = result.counts;
    // Whoever follows the run sees what was done so far.
    if (!run)
        run = std::make_shared<DeviceImportRun>();
    DeviceImportUndo &undo = run->undo;
    // Empty rows are counted as ignored up front, before any planned line is handled.
    counts.ignored = plan.emptyRows();
    const int rowsTotal = plan.rowCount;
    run->rowsTotal = rowsTotal;
    if (progress)
        progress(0, rowsTotal);

    int rowsDone = 0; // rows under the heading handled, empty ones included
    for (const DeviceImportLine &planned : std::as_const(plan.lines)) {
        // The event loop gets a turn when one is due, so a long run of rows that need no waiting
        // does not freeze the window.
        co_await turns.giveTurnIfDue();
        // The stop flag is read before a row starts, so a call already sent for the previous row
        // has finished.
        if (run->stopRequested) {
            result.stopped = true;
            break;
        }
        // Invalid lines keep their planned verdict. Other lines are decided again, so a refused
        // earlier call for the same device changes what this row does.
        const DeviceImportLine line = planned.action == DeviceImportAction::Invalid
                                          ? planned
                                          : decisions.decide(planned.rowNumber, planned.deviceId, planned.port);
        if (line.action == DeviceImportAction::Create) {
            const bool created =
                co_await answerOf(sink, &KepwareDeviceSink::createKepwareDevice, line.deviceId, line.port);
            if (created) {
                // Only a successful call makes the device count as known with its new port for
                // later rows.
                decisions.done(line);
                undo.recordCreated(line.deviceId, line.port);
                ++counts.created;
            } else {
                ++counts.failed;
            }
        } else if (line.action == DeviceImportAction::ChangePort) {
            const bool updated =
                co_await answerOf(sink, &KepwareDeviceSink::updateKepwareDevicePort, line.deviceId, line.port);
            if (updated) {
                decisions.done(line);
                undo.recordPortChange(line.deviceId, line.oldPort, line.port);
                ++counts.updated;
            } else {
                ++counts.failed;
            }
        } else {
            ++counts.ignored;
        }
        // Row numbers count the heading as row 1, so row 5 gives 4 rows done, which includes any
        // empty rows before it. std::max keeps the count from going back.
        rowsDone = std::max(rowsDone, line.rowNumber - 1); // 1 for the first row under the heading
        run->rowsDone = rowsDone;
        if (progress)
            progress(rowsDone, rowsTotal);
    }
    // The undo record is copied out whether the loop ran to the end or stopped.
    result.undo = undo;
    co_return result;
}
