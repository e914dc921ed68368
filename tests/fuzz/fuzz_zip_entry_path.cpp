// Entry names of downloaded packages decide where files are written.
#include "FuzzInput.h"

#include "home/data/bus_cli/ZipExtraction.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Names reach the check as libzip gives them: C strings, ending at the
    // first NUL.
    QByteArray name = fuzzBytes(data, size);
    if (const qsizetype nul = name.indexOf('\0'); nul >= 0)
        name.truncate(nul);
    SafeZipEntryPath safe;
    if (unsafeZipEntryReason(QString::fromUtf8(name), &safe))
        return 0;
    const QString &path = safe.relativePath;
    FUZZ_EXPECT(!path.startsWith(QLatin1Char('/')));
    FUZZ_EXPECT(!path.contains(QLatin1Char('\\')));
    FUZZ_EXPECT(!path.contains(QLatin1Char(':')));
    for (const QString &part : path.split(QLatin1Char('/')))
        FUZZ_EXPECT(!part.isEmpty() && part != QLatin1String(".") && part != QLatin1String(".."));
    return 0;
}
