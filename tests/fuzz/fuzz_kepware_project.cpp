// Kepware project files come from the operator (port sync) and the template.
#include "FuzzInput.h"

#include "home/data/kepware/KepwareFormatError.h"
#include "home/data/kepware/KepwarePortSync.h"
#include "home/data/kepware/KepwareProjectEncoding.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    try {
        const nlohmann::ordered_json tree = decodeKepwareProjectBytes(bytes);
        (void)encodeKepwareProjectJson(tree);
        (void)syncKepwareProjectPorts(tree, someDevices());
    } catch (const KepwareFormatError &) {
    } catch (const nlohmann::ordered_json::exception &) {
    }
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
