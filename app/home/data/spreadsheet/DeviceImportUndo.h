#pragma once

#include "common/records/KepwareLastImportRecord.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// What an import changed on the core service, so that it can be taken back:
// the devices it created and the ports it changed, with the port before.
struct DeviceImportUndo
{
public:
    struct PortBefore
    {
        QString deviceId;
        int port = 0;
        friend bool operator==(const PortBefore &, const PortBefore &) = default;
    };

    struct Created
    {
        QString deviceId;
        int port = 0; // the port the import gave it
        friend bool operator==(const Created &, const Created &) = default;
    };

    QList<Created> created;         // in the order created
    QList<PortBefore> changedPorts; // the first change of each device the import did not create

    bool isEmpty() const { return created.isEmpty() && changedPorts.isEmpty(); }
    void recordCreated(const QString &deviceId, int port);
    // A device the import created keeps `portAfter` as the port it gave it.
    void recordPortChange(const QString &deviceId, int portBefore, int portAfter);

    // The stored form, which outlives the program.
    static DeviceImportUndo fromRecord(const KepwareLastImportRecord &record);
    KepwareLastImportRecord toRecord() const;

    friend bool operator==(const DeviceImportUndo &, const DeviceImportUndo &) = default;

private:
    QSet<QString> m_recordedIds; // every id above, for a quick look-up
};

// The outcome of taking an import back.
struct DeviceUndoCounts
{
    int deleted = 0;  // created devices removed
    int restored = 0; // ports put back
    int failed = 0;   // calls the core service refused

    // "Undo: deleted {deleted} device(s), restored {restored} port(s). Failed {failed}."
    QString summaryText() const;

    friend bool operator==(const DeviceUndoCounts &, const DeviceUndoCounts &) = default;
};
