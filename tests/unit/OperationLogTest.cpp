// The operation log: bounded in memory, every line on disk in rotating files,
// searched and saved as a whole.
#include "common/AppLog.h"
#include "common/AppLogger.h"
#include "common/OperationLogFile.h"
#include "home/logic/log/OperationLogView.h"
#include "support/PlatformFakes.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using test_support::failureText;
using test_support::runTask;

QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<unreadable>");
}

QString allFilesText(const OperationLogFile &file)
{
    QString text;
    for (const QString &name : file.filesOldestFirst())
        text += fileText(name);
    return text;
}

// "[...] " dropped from each record, to compare texts without times.
QStringList withoutTimes(const QString &records)
{
    QStringList lines;
    for (const QString &record : records.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines.append(record.mid(record.indexOf(QStringLiteral("] ")) + 2));
    return lines;
}

TEST(OperationLogTest, MemoryKeepsTheNewestLinesWhileTheFilesKeepThemAll)
{
    QTemporaryDir folder;
    AppLog appLog;
    appLog.setCapacity(3);
    auto file = std::make_unique<OperationLogFile>(folder.filePath(QStringLiteral("ops.log")));
    const OperationLogFile *written = file.get();
    appLog.attachFile(std::move(file));

    const QDateTime before = QDateTime::currentDateTime();
    for (int i = 1; i <= 5; ++i)
        appLog.append(QStringLiteral("line %1\n").arg(i));

    EXPECT_EQ(appLog.logs(), (QStringList{QStringLiteral("line 3\n"), QStringLiteral("line 4\n"),
                                          QStringLiteral("line 5\n")}));
    ASSERT_EQ(appLog.arrivals().size(), 3);
    EXPECT_GE(appLog.arrivals().first(), before);
    const QString onDisk = allFilesText(*written);
    EXPECT_EQ(withoutTimes(onDisk), (QStringList{QStringLiteral("line 1"), QStringLiteral("line 2"),
                                                 QStringLiteral("line 3"), QStringLiteral("line 4"),
                                                 QStringLiteral("line 5")}));
    EXPECT_TRUE(onDisk.startsWith(QLatin1Char('[') + before.toString(QStringLiteral("yyyy-MM-dd"))));

    // Narrowing the bound lets the oldest go at once.
    appLog.setCapacity(1);
    EXPECT_EQ(appLog.logs(), QStringList{QStringLiteral("line 5\n")});
}

TEST(OperationLogTest, FilesRotateAtTheirSizeAndTheOldestGo)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("logs/ops.log")); // the folder is made when needed
    OperationLogFile file(path, OperationLogLimits{200, 3});
    const QDateTime at = QDateTime::currentDateTime();
    for (int i = 0; i < 40; ++i)
        file.append(at, QStringLiteral("operation line number %1").arg(i, 2, 10, QLatin1Char('0')));

    EXPECT_EQ(file.filesOldestFirst(), (QStringList{path + QStringLiteral(".2"), path + QStringLiteral(".1"), path}));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".3")));
    for (const QString &name : file.filesOldestFirst())
        EXPECT_LE(QFileInfo(name).size(), 200) << name.toStdString();
    const QStringList kept = withoutTimes(allFilesText(file));
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(kept.last(), QStringLiteral("operation line number 39"));
    // What is kept is one unbroken run of the newest lines.
    const int first = kept.first().right(2).toInt();
    for (int i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept.at(i), QStringLiteral("operation line number %1").arg(first + i, 2, 10, QLatin1Char('0')));
}

TEST(OperationLogTest, SearchFindsLinesInEveryFileIgnoringCaseOrInMemoryWithoutFiles)
{
    QTemporaryDir folder;
    AppLog appLog;
    appLog.setCapacity(2);
    appLog.attachFile(std::make_unique<OperationLogFile>(folder.filePath(QStringLiteral("ops.log")),
                                                         OperationLogLimits{120, 10}));
    appLog.append(QStringLiteral("Port 5432 is occupied\n"));
    for (int i = 0; i < 10; ++i)
        appLog.append(QStringLiteral("Checking service %1\n").arg(i));
    appLog.append(QStringLiteral("PostgreSQL started\n"));
    ASSERT_GT(appLog.file()->filesOldestFirst().size(), 1);

    const OperationLogMatches found =
        runTask(searchOperationLog(OperationLogSource::of(appLog), QStringLiteral("PORT 5432")));
    EXPECT_EQ(found.count, 1);
    EXPECT_EQ(withoutTimes(found.text), QStringList{QStringLiteral("Port 5432 is occupied")});
    EXPECT_EQ(runTask(searchOperationLog(OperationLogSource::of(appLog), QStringLiteral("service"))).count, 10);

    AppLog memoryOnly;
    memoryOnly.append(QStringLiteral("first try\n"));
    memoryOnly.append(QStringLiteral("second TRY\n"));
    memoryOnly.append(QStringLiteral("done\n"));
    const OperationLogMatches inMemory =
        runTask(searchOperationLog(OperationLogSource::of(memoryOnly), QStringLiteral("try")));
    EXPECT_EQ(inMemory.count, 2);
    EXPECT_EQ(withoutTimes(inMemory.text), (QStringList{QStringLiteral("first try"), QStringLiteral("second TRY")}));
}

TEST(OperationLogTest, SavingWritesTheWholeLogOrFailsWithAClearText)
{
    QTemporaryDir folder;
    AppLog appLog;
    appLog.setCapacity(1);
    appLog.attachFile(std::make_unique<OperationLogFile>(folder.filePath(QStringLiteral("ops.log")),
                                                         OperationLogLimits{60, 10}));
    for (int i = 0; i < 6; ++i)
        appLog.append(QStringLiteral("step %1\n").arg(i));

    const QString target = folder.filePath(QStringLiteral("saved.txt"));
    runTask(saveOperationLog(OperationLogSource::of(appLog), target));
    EXPECT_EQ(withoutTimes(fileText(target)),
              (QStringList{QStringLiteral("step 0"), QStringLiteral("step 1"), QStringLiteral("step 2"),
                           QStringLiteral("step 3"), QStringLiteral("step 4"), QStringLiteral("step 5")}));

    const QString intoAFile = folder.filePath(QStringLiteral("saved.txt/inside.txt"));
    const std::optional<QString> failure = failureText(saveOperationLog(OperationLogSource::of(appLog), intoAFile));
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->startsWith(QStringLiteral("Cannot save the log: "))) << failure->toStdString();
}

TEST(OperationLogTest, EachLineOfTheSnapshotCarriesTheTimeOfTheLineThatBeganIt)
{
    const QDateTime t1 = QDateTime(QDate(2026, 12, 17), QTime(8, 0, 1));
    const QDateTime t2 = t1.addSecs(1);
    const QDateTime t3 = t1.addSecs(2);
    const QDateTime none;
    struct Row
    {
        const char *name;
        QStringList lines;
        QList<QDateTime> arrivals;
        QList<QDateTime> lineTimes;
    };
    const Row rows[] = {
        {"empty", {}, {}, {none}},
        {"lines with their ends", {"a\n", "b\n"}, {t1, t2}, {t1, t2, none}},
        {"a line without its end joins the next", {"a", "b\n", "c"}, {t1, t2, t3}, {t1, t3}},
        {"a line of several lines", {"a\nb\n", "c\n"}, {t1, t2}, {t1, none, t2, none}},
        {"an empty line changes nothing", {"a\n", "", "c\n"}, {t1, t2, t3}, {t1, t3, none}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const OperationLogSnapshot snapshot = OperationLogSnapshot::of(row.lines, row.arrivals);
        EXPECT_EQ(snapshot.text, row.lines.join(QString()));
        EXPECT_EQ(snapshot.lineTimes, row.lineTimes);
    }
}

} // namespace

namespace {

// Whoever writes a URL into the operation log or the application log, its
// password reaches neither memory, nor a file, nor the console.
TEST(OperationLogTest, AUrlsPasswordReachesNoLogWhoeverWritesIt)
{
    const QString line = QStringLiteral("Excute cmd: modify --name tamso-core --field server_name --value "
                                        "\"mqtts://panel:Log-Sesame-81@mqtt.example.com:8883\"\n");
    const QString masked = QStringLiteral("Excute cmd: modify --name tamso-core --field server_name --value "
                                          "\"mqtts://panel:<hidden>@mqtt.example.com:8883\"\n");
    QTemporaryDir folder;
    AppLog appLog;
    auto file = std::make_unique<OperationLogFile>(folder.filePath(QStringLiteral("ops.log")));
    const OperationLogFile *written = file.get();
    appLog.attachFile(std::move(file));
    QStringList announced;
    QObject::connect(&appLog, &AppLog::lineAppended, [&announced](const QString &shown) { announced << shown; });
    appLog.append(line);
    EXPECT_EQ(appLog.logs(), QStringList{masked});
    EXPECT_EQ(announced, QStringList{masked});
    EXPECT_EQ(withoutTimes(allFilesText(*written)), QStringList{masked.trimmed()});

    test_support::FolderKnownFolders folders(folder.path());
    AppLogger logger(folders);
    runTask(logger.initialize());
    testing::internal::CaptureStdout();
    runTask(logger.log(QStringLiteral("Fetching https://op:Log-Sesame-82@releases.example.com/base")));
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, "Fetching https://op:<hidden>@releases.example.com/base\n");
    EXPECT_TRUE(fileText(*logger.logFilePath()).endsWith(QStringLiteral("] Fetching https://op:<hidden>@releases.example.com/base\n")));
}

} // namespace
