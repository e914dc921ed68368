// The program killed outright in the middle of writing: what was stored or
// installed before must survive, and the next run must work.
#include "common/AppException.h"
#include "home/data/bus_cli/ZipExtraction.h"
#include "platform/linux/LinuxSecretStore.h"
#include "support/QtPrinters.h"
#include "support/ReliabilityChild.h"
#include "support/SpreadsheetFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

namespace {

using test_support::ReliabilityChild;

// Kill points spread over the work: right away, and later and later.
constexpr int kKillDelaysMs[] = {0, 3, 11, 29, 57, 101};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

TEST(KillRecoveryTest, StoreKilledWhileSavingKeepsEveryValueStoredBefore)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string storeFolder = folder.filePath(QStringLiteral("store")).toStdString();
    const std::string record = R"({"installation_dir":"C:\\Tamso","basedCmd":"C:\\Tamso\\tamso-bus-cli"})";
    {
        platform::LinuxSecretStore store(storeFolder);
        store.write("tamso_cli", record);
        store.write("counter", "0:");
    }

    for (const int delayMs : kKillDelaysMs) {
        SCOPED_TRACE(delayMs);
        ReliabilityChild child({QStringLiteral("store-writes"), QString::fromStdString(storeFolder)});
        ASSERT_TRUE(child.waitUntilReady());
        // UNAVOIDABLE: the kill must fall at different moments of the child's work
        QThread::msleep(delayMs);
        child.killHard();

        // The next start reads everything, and saves again.
        platform::LinuxSecretStore store(storeFolder);
        EXPECT_EQ(store.read("tamso_cli"), record);
        const std::optional<std::string> counter = store.read("counter");
        ASSERT_TRUE(counter.has_value());
        const size_t colon = counter->find(':');
        ASSERT_NE(colon, std::string::npos);
        const unsigned long round = std::stoul(counter->substr(0, colon));
        EXPECT_EQ(counter->size() - colon - 1, (round % 8) * 4096) << "a value was stored torn";
        store.write("counter", "0:");
        EXPECT_EQ(store.read("counter"), "0:");
    }
}

// The package's files are written one by one; a kill may fall between two of
// them, but never leave a file cut short.
TEST(KillRecoveryTest, UnpackingKilledMidwayLeavesOnlyWholeFilesAndCanBeRepeated)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString target = work.filePath(QStringLiteral("target"));
    const QString tool = QStringLiteral("tamso-bus-cli/tamso_cli.exe");
    const QByteArray oldTool(512 * 1024, 'o');
    const QByteArray newTool(3 * 1024 * 1024, 'n');
    const QByteArray newConfig(256 * 1024, 'c');
    const QString config = QStringLiteral("tamso-bus-cli/conf/public.toml");
    const QString zipPath = work.filePath(QStringLiteral("package.zip"));
    ASSERT_TRUE(writeAll(zipPath, test_support::zipArchiveOf({{tool, newTool}, {config, newConfig}})));

    for (const int delayMs : kKillDelaysMs) {
        SCOPED_TRACE(delayMs);
        ASSERT_TRUE(writeAll(target + QLatin1Char('/') + tool, oldTool));
        ReliabilityChild child({QStringLiteral("extract-repeatedly"), zipPath, target});
        ASSERT_TRUE(child.waitUntilReady());
        // UNAVOIDABLE: the kill must fall at different moments of the child's work
        QThread::msleep(delayMs);
        child.killHard();

        const QByteArray toolNow = readAll(target + QLatin1Char('/') + tool);
        EXPECT_TRUE(toolNow == newTool) << "the tool is cut short: " << toolNow.size() << " bytes";
        const QByteArray configNow = readAll(target + QLatin1Char('/') + config);
        EXPECT_TRUE(configNow.isEmpty() || configNow == newConfig) << configNow.size() << " bytes";

        // Unpacking again afterwards works and gives the whole package.
        const ZipExtractionResult again = extractZipArchive(readAll(zipPath), target);
        EXPECT_EQ(again.writtenFiles, (QStringList{tool, config}));
        EXPECT_TRUE(readAll(target + QLatin1Char('/') + tool) == newTool);
        EXPECT_TRUE(readAll(target + QLatin1Char('/') + config) == newConfig);
    }
}

// No root is needed for a full disk: the child may not let any file grow
// past a limit, so writes fail as they would on a full disk.
TEST(FullDiskTest, UnpackingOntoAFullDiskFailsWithATextAndKeepsTheInstalledTool)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString target = work.filePath(QStringLiteral("target"));
    const QString tool = QStringLiteral("tamso-bus-cli/tamso_cli.exe");
    const QString readme = QStringLiteral("tamso-bus-cli/README.txt");
    const QByteArray oldTool(16 * 1024, 'o');
    const QString zipPath = work.filePath(QStringLiteral("package.zip"));
    ASSERT_TRUE(writeAll(zipPath, test_support::zipArchiveOf({{readme, QByteArray("small\n")},
                                                               {tool, QByteArray(2 * 1024 * 1024, 'n')}})));
    ASSERT_TRUE(writeAll(target + QLatin1Char('/') + tool, oldTool));

    ReliabilityChild child({QStringLiteral("extract-with-size-limit"), zipPath, target, QStringLiteral("65536")});
    const QString answer = child.finish();

    EXPECT_TRUE(answer.startsWith(QStringLiteral("Cannot create file ") + target + QLatin1Char('/') + tool))
        << answer.toStdString();
    EXPECT_TRUE(readAll(target + QLatin1Char('/') + tool) == oldTool) << "the installed tool was damaged";
    EXPECT_EQ(readAll(target + QLatin1Char('/') + readme), QByteArray("small\n"));
    // No half-written temporary file is left beside it.
    QStringList files;
    for (QDirIterator it(target, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        files << QDir(target).relativeFilePath(it.next());
    files.sort();
    EXPECT_EQ(files, (QStringList{readme, tool}));
}

} // namespace
