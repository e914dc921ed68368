#pragma once

#include <QString>

// Where the port-synchronised copy of `path` is written: beside it, named
// after it with its extension replaced by "_ports_synced.json"
// (C:\data\plant.json -> C:\data\plant_ports_synced.json). Both "/" and "\"
// separate folders; a name whose only "." is its first character keeps it
// (.json -> .json_ports_synced.json).
QString kepwareSyncedOutputPath(const QString &path);
