// Entry names of downloaded packages decide where files are written.
#include "FuzzInput.h"

#include "home/data/bus_cli/ZipExtraction.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    SafeZipEntryPath safe;
    if (unsafeZipEntryReason(fuzzText(data, size), &safe))
        return 0;
    const QString &path = safe.relativePath;
    FUZZ_EXPECT(!path.startsWith(QLatin1Char('/')));
    FUZZ_EXPECT(!path.contains(QLatin1Char('\\')));
    FUZZ_EXPECT(!path.contains(QLatin1Char(':')));
    FUZZ_EXPECT(!path.contains(QChar(u'\0')));
    for (const QString &part : path.split(QLatin1Char('/')))
        FUZZ_EXPECT(!part.isEmpty() && part != QLatin1String(".") && part != QLatin1String(".."));
    return 0;
}
