#pragma once

#include "home/data/kepware/KepwareProjectResults.h"
#include "home/data/kepware/KepwareWriterFormScan.h"
#include "common/models/KepwareDevice.h"

#include <QByteArray>
#include <QList>

// The port sync of syncKepwareProjectPorts on a file in the writer's form
// (`sites` from scanKepwareWriterForm(file)): the file's own bytes with only
// the ports that change written, in the form the writer gives them, and a
// byte-order mark in front. No tree is built, so the time grows with the
// file's size alone.
//
// Throws KepwareFormatError "Kepware project has no channels" when the
// project has no channel list.
KepwareSyncedProjectFile syncKepwarePortsInPlace(const QByteArray &file, const KepwarePortSites &sites,
                                                 const QList<KepwareDevice> &devices);
