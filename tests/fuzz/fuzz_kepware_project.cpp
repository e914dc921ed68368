// Kepware project files come from the operator (port sync) and the template.
#include "FuzzInput.h"

#include "home/data/kepware/KepwareFormatError.h"
#include "home/data/kepware/KepwarePortSync.h"
#include "home/data/kepware/KepwareProjectEncoding.h"
#include "home/data/kepware/KepwareProjectFile.h"
#include "home/data/kepware/KepwareProjectGeneration.h"
#include "home/data/kepware/KepwareProjectParsing.h"
#include "home/data/kepware/KepwareSyncedOutputPath.h"

namespace {

QList<KepwareDevice> someDevices()
{
    return {{QStringLiteral("Channel1.Device1"), 1, 30001},
            {QStringLiteral("Channel1.Device2"), 2, 30002},
            {QStringLiteral("Mitsubishi.PLC"), 3, 502},
            {QStringLiteral("NoChannel"), 4, 1}};
}

// A port sync's counts and bytes, or its error.
template <typename Sync> QByteArray outcomeOf(Sync &&sync)
{
    try {
        const KepwareSyncedProjectFile synced = sync();
        return QByteArray::number(synced.updated) + ' ' + QByteArray::number(synced.unchanged) + ' ' +
               QByteArray::number(synced.unmatched) + '\n' + synced.bytes;
    } catch (const KepwareFormatError &error) {
        return "format error " + error.text().toUtf8();
    } catch (const nlohmann::ordered_json::exception &error) {
        return QByteArray("JSON error ") + error.what();
    }
}

// The sync on the file's bytes gives what the sync on its tree gives.
void expectBothSyncsAlike(const QByteArray &file)
{
    const QByteArray onBytes = outcomeOf([&] { return syncKepwareProjectFilePorts(file, someDevices()); });
    const QByteArray onTree = outcomeOf([&] { return syncKepwareProjectTreePorts(file, someDevices()); });
    FUZZ_EXPECT(onBytes == onTree);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    try {
        const nlohmann::ordered_json tree = decodeKepwareProjectBytes(bytes);
        (void)encodeKepwareProjectJson(tree);
        (void)syncKepwareProjectPorts(tree, someDevices());
        // The same project as this program writes it, which syncs on its bytes.
        expectBothSyncsAlike(encodeKepwareProjectJson(tree));
    } catch (const KepwareFormatError &) {
    } catch (const nlohmann::ordered_json::exception &) {
    }
    expectBothSyncsAlike(bytes);
    try {
        // A fixed pseudo-random digit sequence keeps every run repeatable.
        std::uint32_t state = 12345;
        KepwareUniqueIds ids([&state] {
            state = state * 1664525u + 1013904223u;
            return static_cast<int>((state >> 16) % 9) + 1;
        });
        (void)generateKepwareProject(QString::fromUtf8(bytes), someDevices(), ids);
    } catch (const KepwareFormatError &) {
    } catch (const nlohmann::ordered_json::exception &) {
    }
    (void)kepwareSyncedOutputPath(QString::fromUtf8(bytes));
    return 0;
}
