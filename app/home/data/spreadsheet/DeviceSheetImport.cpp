#include "home/data/spreadsheet/DeviceSheetImport.h"

#include "home/data/spreadsheet/DeviceSheetRowRules.h"

#include "common/EventLoopTurns.h"

#include <QHash>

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
    // Rows that need no call to the core service (ignored ones, a sink that
    // answers at once) are handled without waiting: a large sheet gives the
    // window its turns.
    EventLoopTurns turns;
    QHash<QString, KepwareDevice> known;
    known.reserve(knownDevices.size());
    for (const KepwareDevice &device : std::as_const(knownDevices)) {
        co_await turns.giveTurnIfDue();
        known.insert(device.deviceId, device);
    }

    DeviceImportCounts counts;
    const int rowsTotal = sheet.rowCount;
    if (progress)
        progress(0, rowsTotal);

    int rowsDone = 0; // rows under the heading handled, empty ones included
    for (SpreadsheetRow &held : sheet.deviceRows) {
        co_await turns.giveTurnIfDue();
        // Each row is let go once handled, so a large sheet is not freed all
        // at once at the end.
        const SpreadsheetRow row = std::exchange(held, SpreadsheetRow{});
        const int place = row.number - 1; // 1 for the first row under the heading
        counts.ignored += std::max(0, place - rowsDone - 1); // the empty rows before this one
        const std::optional<DeviceSheetEntry> entry = readDeviceSheetRow(row, sheet.columns);
        if (!entry) {
            ++counts.ignored;
        } else if (!known.contains(entry->deviceId)) {
            const bool created =
                co_await answerOf(sink, &KepwareDeviceSink::createKepwareDevice, entry->deviceId, entry->port);
            if (created) {
                known.insert(entry->deviceId, KepwareDevice{entry->deviceId, entry->position, entry->port});
                ++counts.created;
            } else {
                ++counts.failed;
            }
        } else if (known.value(entry->deviceId).port == entry->port) {
            ++counts.ignored;
        } else {
            const bool updated =
                co_await answerOf(sink, &KepwareDeviceSink::updateKepwareDevicePort, entry->deviceId, entry->port);
            if (updated) {
                known[entry->deviceId].port = entry->port;
                ++counts.updated;
            } else {
                ++counts.failed;
            }
        }
        rowsDone = std::max(rowsDone, place);
        if (progress)
            progress(rowsDone, rowsTotal);
    }
    counts.ignored += std::max(0, rowsTotal - rowsDone); // empty rows at the end
    co_return counts;
}
