#include "home/data/spreadsheet/DeviceSheetImport.h"

#include "common/EventLoopTurns.h"

#include <algorithm>

namespace {

using SinkCall = QCoro::Task<bool> (KepwareDeviceSink::*)(QString deviceId, int port);

// The sink's answer to `call`, with an exception counted as a refusal.
QCoro::Task<bool> answerOf(std::shared_ptr<KepwareDeviceSink> sink, SinkCall call, QString deviceId, int port)
{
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
    DeviceImportPlan plan = planDeviceImport(std::move(sheet), knownDevices);
    QCoro::Task<DeviceImportResult> importing =
        carryOutDeviceImport(std::move(sink), std::move(plan), std::move(knownDevices), std::move(progress));
    const DeviceImportResult result = co_await std::move(importing);
    co_return result.counts;
}

QCoro::Task<DeviceImportResult> carryOutDeviceImport(std::shared_ptr<KepwareDeviceSink> sink, DeviceImportPlan plan,
                                                     QList<KepwareDevice> knownDevices, DeviceImportProgress progress)
{
    // Rows that need no call to the core service (ignored ones, a sink that
    // answers at once) are handled without waiting: a large sheet gives the
    // window its turns.
    EventLoopTurns turns;
    DeviceImportDecisions decisions(knownDevices);
    knownDevices.clear();

    DeviceImportResult result;
    DeviceImportCounts &counts = result.counts;
    counts.ignored = plan.emptyRows();
    const int rowsTotal = plan.rowCount;
    if (progress)
        progress(0, rowsTotal);

    int rowsDone = 0; // rows under the heading handled, empty ones included
    for (const DeviceImportLine &planned : std::as_const(plan.lines)) {
        co_await turns.giveTurnIfDue();
        const DeviceImportLine line = planned.action == DeviceImportAction::Invalid
                                          ? planned
                                          : decisions.decide(planned.rowNumber, planned.deviceId, planned.port);
        if (line.action == DeviceImportAction::Create) {
            const bool created =
                co_await answerOf(sink, &KepwareDeviceSink::createKepwareDevice, line.deviceId, line.port);
            if (created) {
                decisions.done(line);
                result.undo.recordCreated(line.deviceId);
                ++counts.created;
            } else {
                ++counts.failed;
            }
        } else if (line.action == DeviceImportAction::ChangePort) {
            const bool updated =
                co_await answerOf(sink, &KepwareDeviceSink::updateKepwareDevicePort, line.deviceId, line.port);
            if (updated) {
                decisions.done(line);
                result.undo.recordPortChange(line.deviceId, line.oldPort);
                ++counts.updated;
            } else {
                ++counts.failed;
            }
        } else {
            ++counts.ignored;
        }
        rowsDone = std::max(rowsDone, line.rowNumber - 1); // 1 for the first row under the heading
        if (progress)
            progress(rowsDone, rowsTotal);
    }
    co_return result;
}
