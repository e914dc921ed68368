#pragma once

#include "home/data/kepware/KepwareProjectResults.h"
#include "home/data/kepware/KepwareWriterFormScan.h"
#include "common/models/KepwareDevice.h"

#include <QByteArray>
#include <QList>

#include <nlohmann/json.hpp>

#include <optional>

// A project file opened for a port sync. Opening checks it as
// decodeKepwareProjectBytes does, so a bad file is reported before the
// device list is asked for. A file already in the form our writer gives
// (every file this program has written) is synced on its own bytes, in time
// that grows with its size alone; any other file is read into a tree and
// synced and written by syncKepwareProjectPorts. Both give the same bytes.
class KepwareProjectFile
{
public:
    // Throws what decodeKepwareProjectBytes throws for a file it refuses.
    explicit KepwareProjectFile(QByteArray bytes);

    // The sync will write the file's own bytes, without a tree.
    bool isInWriterForm() const { return m_sites.has_value(); }

    // The file with the ports of `devices` written (see
    // syncKepwareProjectPorts), ready to be written, byte-order mark
    // included. Throws KepwareFormatError "Kepware project has no channels"
    // when the project has no channel list.
    KepwareSyncedProjectFile syncPorts(const QList<KepwareDevice> &devices) &&;

private:
    QByteArray m_bytes;                      // in the writer's form only
    std::optional<KepwarePortSites> m_sites; // in the writer's form only
    nlohmann::ordered_json m_tree;           // otherwise
};

// Opens `file` and syncs its ports: what the port sync does from the bytes it
// read to the bytes it writes.
KepwareSyncedProjectFile syncKepwareProjectFilePorts(const QByteArray &file, const QList<KepwareDevice> &devices);

// The same always on the file's tree (decodeKepwareProjectBytes, then
// syncKepwareProjectPorts), whatever its form: how files in another form are
// synced.
KepwareSyncedProjectFile syncKepwareProjectTreePorts(const QByteArray &file, const QList<KepwareDevice> &devices);
