#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A device of the list that a generated project does not hold, and why (see
// KepwareExportCheck::problemWith).
struct KepwareDeviceLeftOut
{
    QString deviceId;
    QString reason;

    friend bool operator==(const KepwareDeviceLeftOut &, const KepwareDeviceLeftOut &) = default;
};

// What generating a project from the device list gives the screen.
struct KepwareExportResult
{
    QByteArray json;              // the generated project text, UTF-8
    int channelCount = 0;         // channels made from the device list; the set-time channel is not counted
    int deviceCount = 0;          // devices written into those channels
    bool includesSetTime = false; // the template's set-time channel was carried over
    QList<KepwareDeviceLeftOut> leftOut; // devices of the list the project does not hold, in list order

    // What was left out, for the operator: "" when nothing was, otherwise
    // "1 device not exported: T000.7 — id not in the form GROUP.NN", the
    // first few devices named, separated by "; ", and "and N more (all of
    // them in the operation log)".
    QString leftOutText() const;
    // Every device left out, one line each, for the operation log:
    // "Not exported: T000.7 — id not in the form GROUP.NN".
    QStringList leftOutLines() const;
};

// What re-synchronising the device ports of an existing project counted.
struct KepwarePortCounts
{
    int updated = 0;
    int unchanged = 0;
    int unmatched = 0; // devices in the file that the device list does not know
};

// A port sync of a project tree.
struct KepwarePortSyncResult : KepwarePortCounts
{
    QByteArray json; // the updated project text, UTF-8
};

// A port sync of a project file.
struct KepwareSyncedProjectFile : KepwarePortCounts
{
    QByteArray bytes; // the updated file, byte-order mark included
};
