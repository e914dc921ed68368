// Version texts come from the tool's output and the release server.
#include "FuzzInput.h"

#include "common/AppException.h"
#include "home/data/bus_cli/VersionText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = fuzzText(data, size);
    (void)versionStringWithoutVPrefix(text);
    (void)versionStringWithVPrefix(text);
    const QString normal = normalizeSemverThree(text);
    // Normalizing twice must give what normalizing once gave.
    FUZZ_EXPECT(normalizeSemverThree(normal) == normal);
    (void)isAlreadyLatestText(text);
    const qsizetype half = text.size() / 2;
    try {
        (void)compareVersion(text.left(half), text.mid(half));
    } catch (const TextFailure &) {
    }
    // This is outside the try, so a normalized text compared with itself must not throw and must
    // yield false or zero.
    FUZZ_EXPECT(!compareVersion(normal, normal));
    return 0;
}
