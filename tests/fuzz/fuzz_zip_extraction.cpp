// Downloaded packages are unpacked into the installation folder; nothing may
// land outside the target folder.
#include "FuzzInput.h"

#include "common/AppException.h"
#include "home/data/bus_cli/ZipExtraction.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir outer;
    const QString target = outer.filePath(QStringLiteral("target"));
    QDir(target).removeRecursively();
    FUZZ_EXPECT(QDir().mkpath(target));
    const QByteArray archive = fuzzBytes(data, size);
    std::optional<ZipArchiveListing> listing;
    try {
        listing = listZipArchive(archive);
    } catch (const TextFailure &) {
    }
    try {
        const ZipExtractionResult result = extractZipArchive(archive, target);
        for (const QString &file : result.writtenFiles)
            FUZZ_EXPECT(!file.split(QLatin1Char('/')).contains(QLatin1String("..")));
        // The package check before unpacking sees exactly what is unpacked
        // (the target holds no links of its own).
        FUZZ_EXPECT(listing && listing->files == result.writtenFiles);
    } catch (const TextFailure &) {
    }
    // The target folder is the only thing the archive may have touched.
    const QStringList beside = QDir(outer.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    FUZZ_EXPECT(beside == QStringList{QStringLiteral("target")});
    QDir(target).removeRecursively();
    return 0;
}
