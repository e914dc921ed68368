#include "home/data/bus_cli/BusCliRepo.h"

#include "common/FileSystemFailure.h"

#include "common/AppLog.h"

#include "support/ConsoleCapture.h"
#include "support/EventLoopTurns.h"
#include "support/FilePermissionsEnforced.h"
#include "support/LocalReleaseServer.h"
#include "support/SecretScan.h"
#include "support/StackTestFixture.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

using test_support::containsInOrder;
using test_support::failureText;
using test_support::failureTextWithin;
using test_support::LocalReleaseServer;
using test_support::runTask;

const QString zipName = QStringLiteral("tamso-bus-cli_0.5.5.zip");

class BusCliRepoDownloadTest : public test_support::StackTestFixture
{
protected:
    void SetUp() override
    {
        StackTestFixture::SetUp();
        ASSERT_TRUE(server.isRunning());
        destination = stack.rootDir() + QStringLiteral("/fresh");
    }
    QString target() const { return destination + QStringLiteral("/tamso-bus-cli"); }
    QString zipPath() const { return destination + QLatin1Char('/') + zipName; }
    // The digest the download logged for the package.
    QString loggedDigest() const
    {
        static const QRegularExpression line(
            QStringLiteral("^Package SHA-256 of %1: ([0-9a-f]{64})\n$").arg(QRegularExpression::escape(zipName)));
        for (const QString &logLine : logLines()) {
            const QRegularExpressionMatch match = line.match(logLine);
            if (match.hasMatch())
                return match.captured(1);
        }
        return {};
    }

    LocalReleaseServer server;
    QString destination;
};

TEST_F(BusCliRepoDownloadTest, PackageIsUnpackedWithRisingPercentagesAndTheToolRuns)
{
    const QString address = server.packageUrl(QStringLiteral("0.5.5"), QStringLiteral("slow"));
    QList<int> percentages;
    int extractionStarts = 0;
    qsizetype percentagesAtExtraction = -1;

    const bool done = runTask(repo().downloadCli(
        address, destination, zipName, [&](int percent) { percentages << percent; },
        [&] {
            ++extractionStarts;
            percentagesAtExtraction = percentages.size();
        }));

    EXPECT_TRUE(done);
    ASSERT_GE(percentages.size(), 3) << "too few progress reports";
    for (qsizetype i = 1; i < percentages.size(); ++i)
        EXPECT_GT(percentages[i], percentages[i - 1]);
    EXPECT_GE(percentages.first(), 0);
    EXPECT_LE(percentages.last(), 99);
    EXPECT_EQ(extractionStarts, 1);
    EXPECT_EQ(percentagesAtExtraction, percentages.size());

    EXPECT_FALSE(loggedDigest().isEmpty());
    EXPECT_TRUE(containsInOrder(
        logLines(),
        {QStringLiteral("Download %1\n").arg(address), QStringLiteral("Download completed successfully\n"),
         QStringLiteral("Package SHA-256 of %1: %2\n").arg(zipName, loggedDigest()),
         QStringLiteral("Creating directory: %1\n").arg(destination),
         QStringLiteral("Saving zip file to: %1\n").arg(zipPath()), QStringLiteral("Zip file saved successfully\n"),
         QStringLiteral("Starting extraction process...\n"),
         QStringLiteral("Creating destination directory: %1\n").arg(target()),
         QStringLiteral("Cleaning up temporary zip file...\n"),
         QStringLiteral("Download and extraction completed successfully - Files extracted to %1\n").arg(target())}));
    static const QRegularExpression sizeLine(QStringLiteral("^Zip file size: [1-9][0-9]* bytes\n$"));
    EXPECT_EQ(logLines().indexOf(sizeLine), logLines().indexOf(QStringLiteral("Starting extraction process...\n")) + 1);
    // The last progress reports are also written to the log as bare numbers.
    EXPECT_TRUE(logLines().contains(QStringLiteral("99")));

    EXPECT_FALSE(QFileInfo::exists(zipPath()));
    EXPECT_EQ(QDir(target()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("release.txt"), QStringLiteral("tamso_cli.exe")}));
    EXPECT_TRUE(repo().isTamsoCliExePresent(destination));
    EXPECT_EQ(runTask(repo().getTamsoCliReportedVersion(target())), std::optional<QString>(QStringLiteral("0.5.5")));
}

TEST_F(BusCliRepoDownloadTest, TheCallingThreadKeepsTurningWhileALargePackageIsHashedAndUnpacked)
{
    test_support::EventLoopTurns turns;
    QList<QPair<QString, int>> linesWithTurns;
    QObject receiver;
    QObject::connect(&appLog, &AppLog::lineAppended, &receiver, [&](const QString &line) {
        linesWithTurns.append({line, turns.count()});
    });

    EXPECT_TRUE(runTask(
        repo().downloadCli(server.packageUrl(QStringLiteral("0.5.5"), QStringLiteral("large")), destination, zipName)));

    const auto turnsAt = [&](const QString &line) {
        for (const auto &[text, count] : linesWithTurns) {
            if (text == line)
                return count;
        }
        ADD_FAILURE() << "no log line " << line.toStdString();
        return 0;
    };
    // The lines around each step are written on this thread, the step itself
    // runs on a worker: the timer ticks in between, however fast the machine.
    const QString downloaded = QStringLiteral("Download completed successfully\n");
    const QString hashed = QStringLiteral("Package SHA-256 of %1: %2\n").arg(zipName, loggedDigest());
    EXPECT_GE(turnsAt(hashed) - turnsAt(downloaded), 3) << "while the package was hashed";
    const QString extracting = QStringLiteral("Starting extraction process...\n");
    const QString cleaning = QStringLiteral("Cleaning up temporary zip file...\n");
    EXPECT_GE(turnsAt(cleaning) - turnsAt(extracting), 3) << "while it was read back and unpacked";
    EXPECT_EQ(QFileInfo(target() + QStringLiteral("/data/payload.bin")).size(), 50 * 1024 * 1024);
    EXPECT_TRUE(repo().isTamsoCliExePresent(destination));
    EXPECT_FALSE(QFileInfo::exists(zipPath()));
}

TEST_F(BusCliRepoDownloadTest, UnknownSizeGivesNoPercentage)
{
    QList<int> percentages;
    const bool done =
        runTask(repo().downloadCli(server.packageUrl(QStringLiteral("0.5.5"), QStringLiteral("no-length")), destination,
                                   zipName, [&](int percent) { percentages << percent; }));

    EXPECT_TRUE(done);
    EXPECT_TRUE(percentages.isEmpty());
    EXPECT_TRUE(repo().isTamsoCliExePresent(destination));
}

TEST_F(BusCliRepoDownloadTest, FailedDownloadsUnpackNothing)
{
    const QString failed = QStringLiteral("Download or Extract Tamso CLI failed: ");
    const struct
    {
        QString address;
        QString failure; // empty: any text after the prefix
    } cases[] = {
        {server.packageUrl(QStringLiteral("0.5.5"), QStringLiteral("not-found")),
         QStringLiteral("HTTP Error: 404 - Not Found")},
        // Redirects are not followed.
        {server.packageUrl(QStringLiteral("0.5.5"), QStringLiteral("redirect")),
         QStringLiteral("HTTP Error: 302 - Found")},
        {server.packageUrl(QStringLiteral("9.9.9")), QStringLiteral("HTTP Error: 404 - Not Found")},
        {server.packageUrl(QStringLiteral("0.5.5"), QStringLiteral("truncated")), QString()},
    };
    for (const auto &testCase : cases) {
        const qsizetype firstLine = logLines().size();
        const auto text = failureText(repo().downloadCli(testCase.address, destination, zipName));
        const QStringList lines = logLines().mid(firstLine);

        ASSERT_TRUE(text) << testCase.address.toStdString();
        ASSERT_TRUE(text->startsWith(failed)) << text->toStdString();
        if (!testCase.failure.isEmpty()) {
            EXPECT_EQ(*text, failed + testCase.failure);
            EXPECT_TRUE(containsInOrder(lines, {QStringLiteral("ERROR: %1\n").arg(testCase.failure),
                                                QStringLiteral("ERROR: %1\n").arg(*text)}));
        } else {
            EXPECT_GT(text->size(), failed.size());
            EXPECT_EQ(lines.last(), QStringLiteral("ERROR: %1\n").arg(*text));
        }
        EXPECT_FALSE(QFileInfo::exists(destination)) << testCase.address.toStdString();
    }
    EXPECT_EQ(server.requestedPaths(),
              (QStringList{QStringLiteral("/not-found/windows/tamso-bus-cli/tamso-bus-cli_0.5.5.zip"),
                           QStringLiteral("/redirect/windows/tamso-bus-cli/tamso-bus-cli_0.5.5.zip"),
                           QStringLiteral("/windows/tamso-bus-cli/tamso-bus-cli_9.9.9.zip"),
                           QStringLiteral("/truncated/windows/tamso-bus-cli/tamso-bus-cli_0.5.5.zip")}));
}

TEST_F(BusCliRepoDownloadTest, PackagesWithoutTheToolAreRefusedBeforeAnythingIsWritten)
{
    const QString failed = QStringLiteral("Download or Extract Tamso CLI failed: Invalid zip archive: ");
    const struct
    {
        QString mode;
        QString reason; // empty: any reason
    } cases[] = {
        // libzip would read zero bytes as an archive without entries.
        {QStringLiteral("empty"), QStringLiteral("the download is empty (0 bytes)")},
        {QStringLiteral("not-a-zip"), QString()},
        {QStringLiteral("no-tool"), QStringLiteral("it holds no tamso_cli.exe at its top level")},
    };
    for (const auto &testCase : cases) {
        const auto text =
            failureText(repo().downloadCli(server.packageUrl(QStringLiteral("0.5.5"), testCase.mode), destination,
                                           zipName));

        ASSERT_TRUE(text) << testCase.mode.toStdString();
        if (testCase.reason.isEmpty())
            EXPECT_TRUE(text->startsWith(failed)) << text->toStdString();
        else
            EXPECT_EQ(*text, failed + testCase.reason);
        EXPECT_EQ(logLines().last(), QStringLiteral("ERROR: %1\n").arg(*text));
        EXPECT_FALSE(logLines().contains(QStringLiteral("Download and extraction completed successfully - Files "
                                                        "extracted to %1\n")
                                             .arg(target())));
        EXPECT_FALSE(QFileInfo::exists(destination)) << testCase.mode.toStdString();
    }
}

TEST_F(BusCliRepoDownloadTest, StatusesQtTreatsAsItsOwnErrorsAreStillHttpErrors)
{
    const QString failed = QStringLiteral("Download or Extract Tamso CLI failed: ");
    const struct
    {
        int status;
        QString reason;
    } cases[] = {
        {400, QStringLiteral("Bad Request")},
        {401, QStringLiteral("Unauthorized")},
        {407, QStringLiteral("Proxy Authentication Required")},
        {418, QStringLiteral("I'm a teapot")},
        {503, QStringLiteral("Service Unavailable")},
    };
    for (const auto &testCase : cases) {
        const QString mode = QStringLiteral("status-%1").arg(testCase.status);
        const QString httpError = QStringLiteral("HTTP Error: %1 - %2").arg(testCase.status).arg(testCase.reason);
        const qsizetype firstLine = logLines().size();

        const auto text = failureText(repo().downloadCli(server.packageUrl(QStringLiteral("0.5.5"), mode),
                                                         destination, zipName));

        EXPECT_EQ(text, failed + httpError);
        EXPECT_TRUE(containsInOrder(logLines().mid(firstLine), {QStringLiteral("ERROR: %1\n").arg(httpError),
                                                                QStringLiteral("ERROR: %1%2\n").arg(failed, httpError)}));
    }
    EXPECT_FALSE(QFileInfo::exists(destination));
}

TEST_F(BusCliRepoDownloadTest, ATransferThatStopsMovingIsGivenUp)
{
    setSetting(QStringLiteral("packageDownloadStallTimeoutMs"), QStringLiteral("300"));

    // A generous limit: only a download that is never given up runs into it.
    const auto text = failureTextWithin(
        repo().downloadCli(server.packageUrl(QStringLiteral("0.5.5"), QStringLiteral("stall")), destination, zipName),
        30000);

    EXPECT_EQ(text, QStringLiteral("Download or Extract Tamso CLI failed: Download stalled: no data received for "
                                   "300 ms"));
    EXPECT_EQ(logLines().last(), QStringLiteral("ERROR: %1\n").arg(text.value_or(QString())));
    EXPECT_FALSE(QFileInfo::exists(destination));
    // A transfer that keeps moving is not cut short, however long it takes in all.
    setSetting(QStringLiteral("packageDownloadStallTimeoutMs"), QStringLiteral("60000"));
    EXPECT_TRUE(runTask(repo().downloadCli(server.packageUrl(QStringLiteral("0.5.5"), QStringLiteral("slow")),
                                           destination, zipName)));
}

TEST_F(BusCliRepoDownloadTest, APasswordInTheAddressReachesNoTextLineOrConsole)
{
    const QString password = QStringLiteral("Sesame-4471");
    const QStringList modes{QStringLiteral("status-400"), QStringLiteral("status-407"), QStringLiteral("status-418"),
                            QStringLiteral("not-found"),  QStringLiteral("redirect"),   QStringLiteral("truncated"),
                            QStringLiteral("stall"),      QStringLiteral("empty"),      QStringLiteral("not-a-zip"),
                            QStringLiteral("normal")};
    test_support::ConsoleCapture console;
    QStringList texts;
    for (const QString &mode : modes) {
        QUrl address(server.packageUrl(QStringLiteral("0.5.5"), mode));
        address.setUserName(QStringLiteral("operator"));
        address.setPassword(password);
        // Only the stalled transfer is cut short: the server's first package may take a while.
        setSetting(QStringLiteral("packageDownloadStallTimeoutMs"),
                   mode == QLatin1String("stall") ? QStringLiteral("300") : QStringLiteral("60000"));
        const auto text =
            failureTextWithin(repo().downloadCli(address.toString(), destination, zipName), 30000);
        texts << mode + QStringLiteral(": ") + text.value_or(QStringLiteral("succeeded"));
    }
    const QString consoleText = console.finish();

    EXPECT_EQ(texts.last(), QStringLiteral("normal: succeeded"));
    EXPECT_TRUE(logText().contains(QStringLiteral("Download http://operator:<hidden>@127.0.0.1:")));
    test_support::SecretScan scan;
    scan.addSecret(password);
    scan.addLines(QStringLiteral("the failure texts"), texts);
    scan.addLines(QStringLiteral("the operation log"), logLines());
    scan.addText(QStringLiteral("the console"), consoleText);
    EXPECT_EQ(scan.leaks(), QStringList()) << texts.join(QLatin1Char('\n')).toStdString();
}

TEST_F(BusCliRepoDownloadTest, OnlyHttpsOrThisMachinesHttpIsFetched)
{
    const QString refused[] = {
        QStringLiteral("http://releases.example.com/windows/tamso-bus-cli/tamso-bus-cli_0.5.5.zip"),
        QStringLiteral("http://localhost.example.com/windows/tamso-bus-cli/tamso-bus-cli_0.5.5.zip"),
        QStringLiteral("http://127.0.0.1.example.com/windows/tamso-bus-cli/tamso-bus-cli_0.5.5.zip"),
        QStringLiteral("ftp://127.0.0.1/windows/tamso-bus-cli/tamso-bus-cli_0.5.5.zip"),
        QStringLiteral("file:///tmp/tamso-bus-cli_0.5.5.zip"),
        QStringLiteral("releases.example.com/tamso-bus-cli_0.5.5.zip"),
    };
    for (const QString &address : refused) {
        const auto text = failureText(repo().downloadCli(address, destination, zipName));
        ASSERT_TRUE(text) << address.toStdString();
        EXPECT_EQ(*text, QStringLiteral("Download or Extract Tamso CLI failed: Refusing to download %1: only https "
                                        "addresses (or http on this machine) are accepted")
                             .arg(address));
    }
    EXPECT_FALSE(QFileInfo::exists(destination));

    // A password in the address stays out of the log and the failure.
    const auto withPassword = failureText(repo().downloadCli(
        QStringLiteral("http://operator:s3cret@releases.example.com/tamso-bus-cli_0.5.5.zip"), destination, zipName));
    ASSERT_TRUE(withPassword);
    EXPECT_FALSE(withPassword->contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(logText().contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Download http://operator:<hidden>@releases.example.com/")));
}

TEST_F(BusCliRepoDownloadTest, APinnedDigestMustMatchBeforeAnythingIsWritten)
{
    const QString address = server.packageUrl(QStringLiteral("0.5.5"));
    const QString wrong(64, QLatin1Char('0'));
    setSetting(QStringLiteral("releasePackageSha256/0.5.5"), wrong);

    const auto text = failureText(repo().downloadCli(address, destination, zipName));

    const QString digest = loggedDigest();
    ASSERT_FALSE(digest.isEmpty());
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, QStringLiteral("Download or Extract Tamso CLI failed: SHA-256 of %1 is %2, but %3 is pinned for "
                                    "it; the package was not unpacked")
                         .arg(zipName, digest, wrong));
    EXPECT_FALSE(QFileInfo::exists(destination));

    // The right digest, in capitals as some tools print it.
    setSetting(QStringLiteral("releasePackageSha256/0.5.5"), digest.toUpper());
    EXPECT_TRUE(runTask(repo().downloadCli(address, destination, zipName)));
    EXPECT_TRUE(repo().isTamsoCliExePresent(destination));
}

TEST_F(BusCliRepoDownloadTest, HostileEntryNamesStayInsideTheToolFolder)
{
    const QString outside = stack.rootDir() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside) && QDir().mkpath(target()));
    ASSERT_TRUE(QFile::link(outside, target() + QStringLiteral("/linked")));
    QFile::remove(LocalReleaseServer::absoluteEntryPath());

    EXPECT_TRUE(runTask(repo().downloadCli(server.packageUrl(QStringLiteral("0.5.5"), QStringLiteral("hostile")),
                                           destination, zipName)));

    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(LocalReleaseServer::absoluteEntryPath()));
    EXPECT_EQ(QDir(stack.rootDir()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(QDir(destination).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("tamso-bus-cli")});
    // What stays inside is written: the tool, a folder, and the entry below
    // the (skipped) link entry, which is an ordinary folder here.
    EXPECT_TRUE(QFileInfo(target() + QStringLiteral("/safe/inside.txt")).isFile());
    EXPECT_TRUE(QFileInfo(target() + QStringLiteral("/link/through-link-entry.txt")).isFile());
    EXPECT_FALSE(QFileInfo(target() + QStringLiteral("/link")).isSymLink());
    QStringList skipped;
    for (const QString &line : logLines()) {
        if (line.startsWith(QStringLiteral("Skipped zip entry ")))
            skipped << line.section(QLatin1Char(':'), 0, 0).mid(18);
    }
    EXPECT_EQ(skipped.size(), 7) << skipped.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(runTask(repo().getTamsoCliReportedVersion(target())), std::optional<QString>(QStringLiteral("0.5.5")));
}

TEST_F(BusCliRepoDownloadTest, FolderChecks)
{
    const QString folder = stack.rootDir() + QStringLiteral("/checked");
    EXPECT_EQ(BusCliRepo::checkFileExistAndNotEmpty(folder), DirectoryStatus::doesNotExist);
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(BusCliRepo::checkFileExistAndNotEmpty(folder), DirectoryStatus::existsEmpty);
    QFile hidden(folder + QStringLiteral("/.hidden"));
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    hidden.close();
    EXPECT_EQ(BusCliRepo::checkFileExistAndNotEmpty(folder), DirectoryStatus::existsNotEmpty);

    EXPECT_TRUE(repo().isTamsoCliExePresent(stack.installationDir()));
    EXPECT_FALSE(repo().isTamsoCliExePresent(folder));
    EXPECT_FALSE(repo().isTamsoCliExePresent(stack.basedCmd()));

    // A folder that cannot be listed is neither missing nor empty.
    test_support::FilePermissionsEnforced enforced;
    if (enforced.problem())
        GTEST_SKIP() << "cannot make a folder unreadable: " << enforced.problem()->toStdString();
    const test_support::PermissionsTaken unreadable(folder);
    const QString inside = folder + QStringLiteral("/inside");
    for (const QString &path : {folder, inside}) {
        try {
            const DirectoryStatus status = BusCliRepo::checkFileExistAndNotEmpty(path);
            ADD_FAILURE() << path.toStdString() << " gave " << toString(status).toStdString();
        } catch (const FileSystemFailure &failure) {
            EXPECT_EQ(failure.path(), path);
            EXPECT_FALSE(failure.reason().isEmpty());
        }
    }
}

} // namespace
