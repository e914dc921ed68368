/*
 * Opens a project file for a port sync by one of two paths. When the writer-form scan finds port
 * sites, the sync edits the file's own bytes. Otherwise the file is decoded into a tree, synced,
 * re-encoded, and given a byte-order mark. syncPorts is rvalue-qualified, so a KepwareProjectFile
 * is used once, and its tree is moved out by the sync.
 */
#include "home/data/kepware/KepwareProjectFile.h"

#include "home/data/kepware/KepwareInPlacePortSync.h"
#include "home/data/kepware/KepwarePortSync.h"
#include "home/data/kepware/KepwareProjectEncoding.h"
#include "home/data/kepware/KepwareProjectParsing.h"

#include <utility>

namespace {

KepwareSyncedProjectFile syncedTree(nlohmann::ordered_json tree, const QList<KepwareDevice> &devices)
{
    KepwarePortSyncResult synced = syncKepwareProjectPorts(std::move(tree), devices);
    KepwareSyncedProjectFile file;
    // Assigns only the KepwarePortCounts base of the result. The json text is then moved
    // separately into bytes, so the large text is not copied.
    static_cast<KepwarePortCounts &>(file) = synced; // the counts
    file.bytes = kepwareJsonToBytes(std::move(synced.json));
    return file;
}

} // namespace

KepwareProjectFile::KepwareProjectFile(QByteArray bytes)
    : m_sites(scanKepwareWriterForm(bytes))
{
    // Only one of m_bytes and m_tree is filled. Decoding throws for a refused file, so a bad file
    // fails at construction.
    if (m_sites)
        m_bytes = std::move(bytes);
    else
        m_tree = decodeKepwareProjectBytes(bytes);
}

KepwareSyncedProjectFile KepwareProjectFile::syncPorts(const QList<KepwareDevice> &devices) &&
{
    if (m_sites)
        return syncKepwarePortsInPlace(m_bytes, *m_sites, devices);
    return syncedTree(std::move(m_tree), devices);
}

KepwareSyncedProjectFile syncKepwareProjectFilePorts(const QByteArray &file, const QList<KepwareDevice> &devices)
{
    return KepwareProjectFile(file).syncPorts(devices);
}

KepwareSyncedProjectFile syncKepwareProjectTreePorts(const QByteArray &file, const QList<KepwareDevice> &devices)
{
    return syncedTree(decodeKepwareProjectBytes(file), devices);
}
