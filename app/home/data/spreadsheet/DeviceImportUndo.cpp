#include "home/data/spreadsheet/DeviceImportUndo.h"

void DeviceImportUndo::recordCreated(const QString &deviceId)
{
    if (!m_recordedIds.contains(deviceId)) {
        m_recordedIds.insert(deviceId);
        createdIds.append(deviceId);
    }
}

void DeviceImportUndo::recordPortChange(const QString &deviceId, int portBefore)
{
    // A device the import created goes away as a whole; one changed twice
    // goes back to the port it had before the first change.
    if (!m_recordedIds.contains(deviceId)) {
        m_recordedIds.insert(deviceId);
        changedPorts.append(PortBefore{deviceId, portBefore});
    }
}

QString DeviceUndoCounts::summaryText() const
{
    return QStringLiteral("Undo: deleted %1 device(s), restored %2 port(s). Failed %3.")
        .arg(deleted)
        .arg(restored)
        .arg(failed);
}
