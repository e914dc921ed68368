/*
 * Records the devices an import created and the ports it changed first, so the import can be
 * undone. It also converts these lists to and from the stored record. m_recordedIds lets each id
 * appear at most once across both lists. A later port change to a created device only updates the
 * port kept for that device.
 */
#include "home/data/spreadsheet/DeviceImportUndo.h"

void DeviceImportUndo::recordCreated(const QString &deviceId, int port)
{
    // An id already recorded, as created or as changed, is not added again, so the first entry and
    // its port stay.
    if (!m_recordedIds.contains(deviceId)) {
        m_recordedIds.insert(deviceId);
        created.append(Created{deviceId, port});
    }
}

void DeviceImportUndo::recordPortChange(const QString &deviceId, int portBefore, int portAfter)
{
    // A device the import created goes away as a whole; one changed twice
    // goes back to the port it had before the first change.
    if (!m_recordedIds.contains(deviceId)) {
        m_recordedIds.insert(deviceId);
        changedPorts.append(PortBefore{deviceId, portBefore});
        return;
    }
    // Here the id is already recorded; only a created entry can match, so for a device whose port
    // was already changed the first port before it stays.
    for (Created &device : created) {
        if (device.deviceId == deviceId)
            device.port = portAfter;
    }
}

DeviceImportUndo DeviceImportUndo::fromRecord(const KepwareLastImportRecord &record)
{
    DeviceImportUndo undo;
    for (const KepwareLastImportRecord::DevicePort &device : record.created)
        undo.recordCreated(device.deviceId, device.port);
    for (const KepwareLastImportRecord::DevicePort &device : record.changedPorts)
        undo.recordPortChange(device.deviceId, device.port, device.port);
    return undo;
}

KepwareLastImportRecord DeviceImportUndo::toRecord() const
{
    KepwareLastImportRecord record;
    for (const Created &device : created)
        record.created.append(KepwareLastImportRecord::DevicePort{device.deviceId, device.port});
    for (const PortBefore &change : changedPorts)
        record.changedPorts.append(KepwareLastImportRecord::DevicePort{change.deviceId, change.port});
    return record;
}

QString DeviceUndoCounts::summaryText() const
{
    return QStringLiteral("Undo: deleted %1 device(s), restored %2 port(s). Failed %3.")
        .arg(deleted)
        .arg(restored)
        .arg(failed);
}
