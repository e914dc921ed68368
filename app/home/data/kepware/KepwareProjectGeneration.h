#pragma once

#include "home/data/kepware/KepwareProjectResults.h"
#include "home/data/kepware/KepwareUniqueIds.h"
#include "common/models/KepwareDevice.h"

#include <QList>
#include <QString>

// Builds a Kepware project for `devices` from the template project text.
//
// Each device id "{channel}.{device}" that the spreadsheet import would accept
// (kepwareDeviceIdFault: one to eight characters, ".", a position 01 to 20)
// becomes a device
// of channel {channel}: a copy of the template device of that name from the
// template's first Mitsubishi channel, with fresh identifiers, the address
// 127.0.0.1, the device's port and the zone tags. Channels and their devices
// come in ascending order of character codes. The template's first set-time
// channel is carried over first, its devices on port 30003; its other
// channels are left out. Other ids, and devices the template has no device
// for, are skipped; the result names them and says why (KepwareExportCheck).
// A channel none of whose devices is written is not made.
//
// Throws KepwareFormatError when the template is not a project, has no
// channel list or no Mitsubishi channel, and the parser's exceptions on
// malformed JSON.
KepwareExportResult generateKepwareProject(const QString &templateText, const QList<KepwareDevice> &devices);
// The same with the identifiers drawn from `ids`.
KepwareExportResult generateKepwareProject(const QString &templateText, const QList<KepwareDevice> &devices,
                                           KepwareUniqueIds &ids);
