// Downloaded packages are unpacked into the installation folder; nothing may
// land outside the target folder.
#include "FuzzInput.h"

#include "common/AppException.h"
#include "home/data/bus_cli/ZipExtraction.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir outer;
    const QString target = outer.filePath(QStringLiteral("target"));
    QDir(target).removeRecursively();
    FUZZ_EXPECT(QDir().mkpath(target));
    try {
        const ZipExtractionResult result = extractZipArchive(fuzzBytes(data, size), target);
        for (const QString &file : result.writtenFiles)
            FUZZ_EXPECT(!file.split(QLatin1Char('/')).contains(QLatin1String("..")));
    } catch (const TextFailure &) {
    }
    // The target folder is the only thing the archive may have touched.
    const QStringList beside = QDir(outer.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    FUZZ_EXPECT(beside == QStringList{QStringLiteral("target")});
    QDir(target).removeRecursively();
    return 0;
}
