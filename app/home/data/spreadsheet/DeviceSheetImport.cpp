#include "home/data/spreadsheet/DeviceSheetImport.h"

#include "home/data/spreadsheet/DeviceSheetRowRules.h"

#include <QHash>

namespace {

// The sink's answer, with an exception counted as a refusal.
QCoro::Task<bool> createOnSink(std::shared_ptr<KepwareDeviceSink> sink, QString deviceId, int port)
{
    try {
        const bool created = co_await sink->createKepwareDevice(deviceId, port);
        co_return created;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> updateOnSink(std::shared_ptr<KepwareDeviceSink> sink, QString deviceId, int port)
{
    try {
        const bool updated = co_await sink->updateKepwareDevicePort(deviceId, port);
        co_return updated;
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
            const bool created = co_await createOnSink(sink, entry->deviceId, entry->port);
            if (created) {
                known.insert(entry->deviceId, KepwareDevice{entry->deviceId, entry->position, entry->port});
                ++counts.created;
            } else {
                ++counts.failed;
            }
        } else if (known.value(entry->deviceId).port == entry->port) {
            ++counts.ignored;
        } else {
            const bool updated = co_await updateOnSink(sink, entry->deviceId, entry->port);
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
