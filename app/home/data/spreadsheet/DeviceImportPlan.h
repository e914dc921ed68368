#pragma once

#include "common/models/KepwareDevice.h"
#include "home/data/spreadsheet/DeviceImportCounts.h"
#include "home/data/spreadsheet/DeviceSheet.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// What a spreadsheet import does with one row that holds a value.
enum class DeviceImportAction {
    Create,     // the core service does not know the id
    ChangePort, // it knows the id with another port
    Ignore,     // it knows the id with this port already
    Invalid,    // the row rules pass the row over
};

struct DeviceImportLine
{
    int rowNumber = 0; // in the sheet, 2 for the first row under the heading
    QString deviceId;  // trimmed; empty when the row has none
    DeviceImportAction action = DeviceImportAction::Invalid;
    int port = 0;    // the row's port; 0 for an invalid row
    int oldPort = 0; // a port change: the port before it
    // The earlier row whose create or change gave the device its port
    // (`oldPort` of a change, the matching port of an ignored row); 0 when
    // the port is the core service's own.
    int earlierRow = 0;
    QString reason; // an invalid row: why the rules pass it over

    // What happens to the row, e.g. "40000 → 40001" or "Port already 40000".
    QString detailText() const;

    friend bool operator==(const DeviceImportLine &, const DeviceImportLine &) = default;
};

// Everything a spreadsheet import would do, row by row, before it sends
// anything; the import carries it out with the same decisions.
struct DeviceImportPlan
{
    QList<DeviceImportLine> lines; // one per row that holds a value, in sheet order
    // Rows under the heading up to the last that holds a value, empty ones
    // included; the empty ones are ignored.
    int rowCount = 0;

    int emptyRows() const { return rowCount - static_cast<int>(lines.size()); }
    int count(DeviceImportAction action) const;
    // The import's counts when the core service does every call.
    DeviceImportCounts expectedCounts() const;

    friend bool operator==(const DeviceImportPlan &, const DeviceImportPlan &) = default;
};

// The one copy of the import's decisions, row after row: a row whose id the
// core service does not know creates the device, one with another port
// changes it, one with the same port is ignored. A device created or changed
// by an earlier row counts as known with its new port for later rows, once
// the core service has done it (`done`).
class DeviceImportDecisions
{
public:
    explicit DeviceImportDecisions(const QList<KepwareDevice> &knownDevices);

    // The action for a row that passed the row rules.
    DeviceImportLine decide(int rowNumber, const QString &deviceId, int port) const;
    // The core service did what `line` asked.
    void done(const DeviceImportLine &line);

private:
    struct KnownPort
    {
        int port = 0;
        int fromRow = 0; // 0: the core service's own
    };
    QHash<QString, KnownPort> m_known;
};

// The plan for importing `sheet` into a core service that knows
// `knownDevices`. The sheet is taken apart on the way, row by row, so a large
// one is not held twice.
DeviceImportPlan planDeviceImport(DeviceSheet sheet, const QList<KepwareDevice> &knownDevices);

// `plan` decided again for a core service that now knows `knownDevices`.
DeviceImportPlan replanDeviceImport(const DeviceImportPlan &plan, const QList<KepwareDevice> &knownDevices);

// The rows whose action differs between `before` and `after` (plans of the
// same sheet), e.g. "row 4 T000.02: create, was port 40001 → 40002"; empty
// when the plans agree.
QStringList changedImportLines(const DeviceImportPlan &before, const DeviceImportPlan &after);

// "Create", "Change port", "Ignore", "Invalid".
QString deviceImportActionName(DeviceImportAction action);
