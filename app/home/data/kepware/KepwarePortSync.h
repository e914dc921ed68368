#pragma once

#include "home/data/kepware/KepwareProjectResults.h"
#include "common/models/KepwareDevice.h"

#include <QList>

#include <nlohmann/json.hpp>

// Writes the ports of `devices` into the Mitsubishi channels of an existing
// project (a tree from decodeKepwareProjectBytes). A device of the file is
// found by "{channel name}.{device name}" against the full device ids; a port
// whose integer reading already equals the wanted port is left exactly as it
// is (even when stored as text). Devices of the list that the file does not
// hold are not counted.
//
// Throws KepwareFormatError "Kepware project has no channels" when the
// project has no channel list.
KepwarePortSyncResult syncKepwareProjectPorts(nlohmann::ordered_json tree, const QList<KepwareDevice> &devices);
