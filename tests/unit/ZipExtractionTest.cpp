/*
 * Tests the zip extraction helpers. unsafeZipEntryReason either refuses an entry name or gives its
 * normalised relative path and folder flag. extractZipArchive writes only the entries that pass
 * that check and stay inside the target folder, and reports the files it wrote and the entries it
 * skipped. listZipArchive counts the entries and names the files that extraction would write.
 * Archives are built in memory with testbed::buildZipArchive, and the results are checked against
 * the real folder tree in a temporary directory and against the text of the thrown exceptions.
 */
#include "home/data/bus_cli/ZipExtraction.h"

#include "common/AppException.h"
#include "zip/ZipPackageWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using testbed::ZipPackageEntry;

// A file that cannot be opened gives empty bytes, so a missing file never matches non-empty
// expected content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file and folder below `root`, relative, sorted; links are not followed.
QStringList treeOf(const QString &root)
{
    QStringList entries;
    // Hidden and System entries are included so that nothing written below the root escapes the
    // comparison, and paths are made relative so the result does not depend on where the temporary
    // root lives.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(root).relativeFilePath(it.next());
    // Sorting removes any dependence on the order in which the directory iterator returns entries.
    entries.sort();
    return entries;
}

TEST(ZipExtractionTest, NamesThatWouldLeaveTheTargetAreRefused)
{
    // Each name tries a different way out. The list covers empty or root-like names, absolute
    // paths with either separator, drive-letter forms with and without a slash, a colon stream
    // suffix, and parent steps with either separator. It also includes "a/..", which resolves to
    // the target itself rather than to a path below it.
    const QString unsafe[] = {
        QString(),
        QStringLiteral("/"),
        QStringLiteral("./"),
        QStringLiteral("/etc/cron.d/job"),
        QStringLiteral("\\Windows\\System32\\evil.dll"),
        QStringLiteral("C:/evil.txt"),
        QStringLiteral("c:evil.txt"),
        QStringLiteral("notes.txt:hidden-stream"),
        QStringLiteral(".."),
        QStringLiteral("../evil.txt"),
        QStringLiteral("..\\evil.txt"),
        QStringLiteral("a/../../evil.txt"),
        QStringLiteral("a\\b\\..\\..\\..\\evil.txt"),
        QStringLiteral("a/.."),
    };
    for (const QString &name : unsafe)
        EXPECT_TRUE(unsafeZipEntryReason(name).has_value()) << name.toStdString();
}

TEST(ZipExtractionTest, SafeNamesKeepTheirPathBelowTheTarget)
{
    // Each case pairs a raw entry name with its expected normalised path. "./" steps and doubled
    // slashes drop out, backslashes become slashes, and a trailing slash marks a folder and is
    // removed. "...txt" and "a/..b" contain dots but no ".." component, so they are kept
    // unchanged.
    const struct
    {
        QString name;
        QString relativePath;
        bool isFolder;
    } cases[] = {
        {QStringLiteral("tamso_cli.exe"), QStringLiteral("tamso_cli.exe"), false},
        {QStringLiteral("conf/public.toml"), QStringLiteral("conf/public.toml"), false},
        {QStringLiteral("./a//b.txt"), QStringLiteral("a/b.txt"), false},
        {QStringLiteral("a\\b.txt"), QStringLiteral("a/b.txt"), false},
        {QStringLiteral("conf/"), QStringLiteral("conf"), true},
        {QStringLiteral("a/./b/"), QStringLiteral("a/b"), true},
        {QStringLiteral("...txt"), QStringLiteral("...txt"), false},
        {QStringLiteral("a/..b"), QStringLiteral("a/..b"), false},
    };
    for (const auto &testCase : cases) {
        // A fresh SafeZipEntryPath for each case, read only after the name is accepted, so no
        // values carry over from an earlier case.
        SafeZipEntryPath path;
        EXPECT_FALSE(unsafeZipEntryReason(testCase.name, &path).has_value()) << testCase.name.toStdString();
        EXPECT_EQ(path.relativePath, testCase.relativePath);
        EXPECT_EQ(path.isFolder, testCase.isFolder) << testCase.name.toStdString();
    }
}

TEST(ZipExtractionTest, OnlyEntriesThatStayInsideAreWritten)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The target is nested two levels below the root, so the link entry's target "../../outside",
    // taken from inside the target, reaches the sibling "outside" folder.
    const QString target = root.filePath(QStringLiteral("install/tamso-bus-cli"));
    const QString outside = root.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(target) && QDir().mkpath(outside));
    // A link left in the folder must not carry a write elsewhere.
    ASSERT_TRUE(QFile::link(outside, target + QStringLiteral("/linked")));
    // Clears any leftover from an earlier run, so the later existence check only sees what this
    // extraction might have written.
    QFile::remove(QStringLiteral("/tmp/zip-extraction-test-absolute.txt"));

    // The archive mixes entries that must be kept (two files and a folder) with escaping names, a
    // symbolic-link entry, and a file and a folder routed through the pre-made link.
    const QByteArray archive = testbed::buildZipArchive({
        ZipPackageEntry::file(QStringLiteral("tamso_cli.exe"), "#!/bin/sh\n", 0755),
        ZipPackageEntry::folder(QStringLiteral("conf/")),
        ZipPackageEntry::file(QStringLiteral("conf/public.toml"), "[postgres]\n"),
        ZipPackageEntry::file(QStringLiteral("../escaped.txt"), "x"),
        ZipPackageEntry::file(QStringLiteral("..\\escaped-backslash.txt"), "x"),
        ZipPackageEntry::file(QStringLiteral("/tmp/zip-extraction-test-absolute.txt"), "x"),
        ZipPackageEntry::file(QStringLiteral("C:/escaped-drive.txt"), "x"),
        ZipPackageEntry::symbolicLink(QStringLiteral("link"), "../../outside"),
        ZipPackageEntry::file(QStringLiteral("linked/escaped-through-link.txt"), "x"),
        ZipPackageEntry::folder(QStringLiteral("linked/made-through-link/")),
    });

    const ZipExtractionResult result = extractZipArchive(archive, target);

    // Only regular file entries are listed, in archive order. The "conf/" folder entry is not
    // listed, even though its folder is created.
    EXPECT_EQ(result.writtenFiles, (QStringList{QStringLiteral("tamso_cli.exe"), QStringLiteral("conf/public.toml")}));
    QStringList skippedNames;
    for (const SkippedZipEntry &skipped : result.skipped)
        skippedNames << skipped.name;
    // Skipped entries come back in archive order. The symbolic-link entry is refused as a whole,
    // and so are both entries that would pass through the pre-made link.
    EXPECT_EQ(skippedNames, (QStringList{QStringLiteral("../escaped.txt"), QStringLiteral("..\\escaped-backslash.txt"),
                                         QStringLiteral("/tmp/zip-extraction-test-absolute.txt"),
                                         QStringLiteral("C:/escaped-drive.txt"), QStringLiteral("link"),
                                         QStringLiteral("linked/escaped-through-link.txt"),
                                         QStringLiteral("linked/made-through-link/")}));
    // "outside" has no children and "linked" appears only as the pre-made link, which shows that
    // nothing was written through it and that the "link" entry was never created.
    EXPECT_EQ(treeOf(root.path()),
              (QStringList{QStringLiteral("install"), QStringLiteral("install/tamso-bus-cli"),
                           QStringLiteral("install/tamso-bus-cli/conf"),
                           QStringLiteral("install/tamso-bus-cli/conf/public.toml"),
                           QStringLiteral("install/tamso-bus-cli/linked"),
                           QStringLiteral("install/tamso-bus-cli/tamso_cli.exe"), QStringLiteral("outside")}));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/zip-extraction-test-absolute.txt")));
    EXPECT_EQ(readFile(target + QStringLiteral("/conf/public.toml")), QByteArray("[postgres]\n"));
    // The 0755 mode stored with the entry becomes an executable permission, while the entry given
    // without a mode is not executable.
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/tamso_cli.exe")).isExecutable());
    EXPECT_FALSE(QFileInfo(target + QStringLiteral("/conf/public.toml")).isExecutable());
}

TEST(ZipExtractionTest, ListingNamesTheFilesExtractionWouldWrite)
{
    const QByteArray archive = testbed::buildZipArchive({
        ZipPackageEntry::file(QStringLiteral("tamso_cli.exe"), "#!/bin/sh\n", 0755),
        ZipPackageEntry::folder(QStringLiteral("conf/")),
        ZipPackageEntry::file(QStringLiteral("./conf/public.toml"), "[postgres]\n"),
        ZipPackageEntry::file(QStringLiteral("../escaped.txt"), "x"),
        ZipPackageEntry::symbolicLink(QStringLiteral("tamso_cli"), "tamso_cli.exe"),
    });
    const ZipArchiveListing listing = listZipArchive(archive);
    // entryCount counts all five entries, including the folder, the escaping file and the link.
    // files holds only the two entries extraction would write, with "./conf/public.toml"
    // normalised to "conf/public.toml".
    EXPECT_EQ(listing.entryCount, 5);
    EXPECT_EQ(listing.files, (QStringList{QStringLiteral("tamso_cli.exe"), QStringLiteral("conf/public.toml")}));

    // Only the end-of-central-directory record: an archive without entries.
    const QByteArray noEntries = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
    // An archive with no entries is valid and lists zero entries, while bytes with no zip
    // structure throw TextFailure.
    EXPECT_EQ(listZipArchive(noEntries).entryCount, 0);
    EXPECT_THROW(listZipArchive(QByteArray("not a zip at all")), TextFailure);
}

TEST(ZipExtractionTest, ExistingFilesAreReplaced)
{
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    QFile old(target.filePath(QStringLiteral("tamso_cli.exe")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old content is longer than "new\n", so reading exactly "new\n" afterwards shows the file
    // was truncated and not just overwritten from its start.
    old.write("an older and longer tool\n");
    old.close();

    extractZipArchive(testbed::buildZipArchive({ZipPackageEntry::file(QStringLiteral("tamso_cli.exe"), "new\n", 0755)}),
                      target.path());

    EXPECT_EQ(readFile(target.filePath(QStringLiteral("tamso_cli.exe"))), QByteArray("new\n"));
}

TEST(ZipExtractionTest, UnreadableArchivesAndUnwritableFilesFail)
{
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    // A single file entry named "conf" serves twice: cut in half it gives a truncated archive, and
    // whole it is extracted where a folder named "conf" already exists.
    const QByteArray archive =
        testbed::buildZipArchive({ZipPackageEntry::file(QStringLiteral("conf"), "a file where a folder is\n")});

    // Plain text and a half-length archive must both fail with the same "Invalid zip archive: "
    // prefix.
    for (const QByteArray &broken : {QByteArray("not a zip at all"), archive.left(archive.size() / 2)}) {
        try {
            extractZipArchive(broken, target.path());
            // Reached only when no exception was thrown.
            ADD_FAILURE() << "no failure";
        } catch (const AppException &error) {
            EXPECT_TRUE(error.text().startsWith(QStringLiteral("Invalid zip archive: "))) << error.text().toStdString();
        }
    }

    // With a folder already at the entry's path, the file cannot be created, and the error must
    // name that full path.
    ASSERT_TRUE(QDir().mkpath(target.filePath(QStringLiteral("conf"))));
    try {
        extractZipArchive(archive, target.path());
        ADD_FAILURE() << "no failure";
    } catch (const AppException &error) {
        EXPECT_TRUE(
            error.text().startsWith(QStringLiteral("Cannot create file ") + target.filePath(QStringLiteral("conf"))))
            << error.text().toStdString();
    }
}

} // namespace
