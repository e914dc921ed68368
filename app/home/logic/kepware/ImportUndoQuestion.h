#pragma once

#include "common/models/KepwareDevice.h"
#include "home/data/spreadsheet/DeviceImportUndo.h"

#include <QList>
#include <QString>

// What the operator is asked before the last import is taken back: what the
// undo deletes and puts back, and which of the devices it would delete were
// changed on the core service after the import (their port is no longer the
// one the import gave them).
struct ImportUndoQuestion
{
    struct ChangedDevice
    {
        QString deviceId;
        int importedPort = 0;
        int currentPort = 0;
        friend bool operator==(const ChangedDevice &, const ChangedDevice &) = default;
    };

    DeviceImportUndo undo;
    QList<ChangedDevice> changedSinceImport;

    // "Delete the {n} device(s) the last import created and put back the {m}
    // port(s) it changed?", and a line naming the changed devices.
    QString text() const;
};

// The question for `undo` over the devices the core service holds now.
ImportUndoQuestion importUndoQuestion(DeviceImportUndo undo, const QList<KepwareDevice> &currentDevices);
