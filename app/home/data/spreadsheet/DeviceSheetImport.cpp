#include "home/data/spreadsheet/DeviceSheetImport.h"

#include "home/data/spreadsheet/DeviceSheetRowRules.h"

#include <QHash>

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
    QHash<QString, KepwareDevice> known;
    known.reserve(knownDevices.size());
    for (const KepwareDevice &device : knownDevices)
        known.insert(device.deviceId, device);

    DeviceImportCounts counts;
    const int rowsTotal = static_cast<int>(sheet.deviceRows.size());
    if (progress)
        progress(0, rowsTotal);

    for (int rowIndex = 0; rowIndex < rowsTotal; ++rowIndex) {
        const std::optional<DeviceSheetEntry> entry = readDeviceSheetRow(sheet.deviceRows.at(rowIndex), sheet.columns);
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
        if (progress)
            progress(rowIndex + 1, rowsTotal);
    }
    co_return counts;
}
