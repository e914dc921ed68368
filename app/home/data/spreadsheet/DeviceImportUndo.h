#pragma once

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

    QStringList createdIds;       // in the order created
    QList<PortBefore> changedPorts; // the first change of each device the import did not create

    bool isEmpty() const { return createdIds.isEmpty() && changedPorts.isEmpty(); }
    void recordCreated(const QString &deviceId);
    void recordPortChange(const QString &deviceId, int portBefore);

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
