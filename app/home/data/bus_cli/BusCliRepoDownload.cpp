// BusCliRepo: downloading the tool package from the release repository and
// unpacking it into the installation folder.
#include "home/data/bus_cli/BusCliRepo.h"

#include "common/AppException.h"
#include "common/AppLog.h"
#include "common/AppSettings.h"
#include "common/BackgroundWork.h"
#include "common/Console.h"
#include "common/UrlUserInfoMask.h"
#include "home/data/bus_cli/FolderContent.h"
#include "home/data/bus_cli/StackConstants.h"
#include "home/data/bus_cli/ZipExtraction.h"

#include <qcoro/qcoronetworkreply.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

// The package is code this program runs: it comes over https, or over plain
// http only from this machine (a local release server for testing).
bool isAcceptedPackageAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress host(url.host());
    return !host.isNull() && host.isLoopback();
}

// "tamso-bus-cli_0.5.5.zip" -> "0.5.5": the version a pinned digest is kept under.
QString packageVersionOf(const QString &zipName)
{
    QString baseName = zipName;
    if (baseName.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        baseName.chop(4);
    return baseName.mid(baseName.lastIndexOf(QLatin1Char('_')) + 1);
}

// The address as logs and failure texts show it: a password in it stays out.
QString shownAddress(const QString &address)
{
    return maskUrlUserInfo(address);
}

// `text` with the password of `address` taken out, however the text came to
// hold it (Qt's error texts quote the whole address, servers echo it).
QString withoutAddressPassword(QString text, const QString &address)
{
    QStringList passwords;
    maskUrlUserInfo(address, passwords);
    text = maskUrlUserInfo(text);
    for (const QString &password : std::as_const(passwords)) {
        for (const QString &form : {password, QString::fromLatin1(QUrl::toPercentEncoding(password))})
            text.replace(form, QStringLiteral("<hidden>"));
    }
    return text;
}

// The download time limit: how long a transfer may receive nothing.
int downloadStallLimitMs(const AppSettings *settings)
{
    return (settings ? *settings : AppSettings()).packageDownloadStallTimeoutMs();
}

// A package the tool cannot be run from is refused before anything is
// written: libzip reads an empty answer as an archive without entries.
void checkToolPackage(const QByteArray &package)
{
    if (package.isEmpty())
        throw TextFailure(QStringLiteral("Invalid zip archive: the download is empty (0 bytes)"));
    const ZipArchiveListing listing = listZipArchive(package);
    if (listing.entryCount == 0)
        throw TextFailure(QStringLiteral("Invalid zip archive: it holds no entries"));
    if (!listing.files.contains(Stack::toolFileName))
        throw TextFailure(QStringLiteral("Invalid zip archive: it holds no %1 at its top level").arg(Stack::toolFileName));
}

// What is known of a downloaded package before anything is written: its
// SHA-256 (logged first, whatever else is wrong) and why the tool cannot be
// run from it, if it cannot.
struct PackageLook
{
    QString sha256;
    std::optional<QString> refusal;
};

PackageLook lookAtPackage(const QByteArray &package)
{
    PackageLook look;
    look.sha256 = QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex());
    try {
        checkToolPackage(package);
    } catch (const std::exception &error) {
        look.refusal = exceptionText(error);
    }
    return look;
}

void createFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw TextFailure(QStringLiteral("Cannot create directory %1").arg(path));
}

void saveZipFile(const QString &zipPath, const QByteArray &package)
{
    QSaveFile zipFile(zipPath);
    if (!zipFile.open(QIODevice::WriteOnly) || zipFile.write(package) != package.size() || !zipFile.commit())
        throw TextFailure(QStringLiteral("Cannot write %1 (%2)").arg(zipPath, zipFile.errorString()));
}

// The saved zip file as read back: its size, and whether it still holds the
// bytes that were checked.
struct ReadBackZip
{
    qsizetype size = 0;
    bool isThePackage = false;
};

ReadBackZip readBackZipFile(const QString &zipPath, const QByteArray &package)
{
    QFile zipFile(zipPath);
    if (!zipFile.open(QIODevice::ReadOnly))
        throw TextFailure(QStringLiteral("Cannot read %1 (%2)").arg(zipPath, zipFile.errorString()));
    const QByteArray archive = zipFile.readAll();
    return {archive.size(), archive == package};
}

ZipExtractionResult unpackInto(const QString &target, const QByteArray &package)
{
    createFolder(target);
    return extractZipArchive(package, target);
}

} // namespace

QString BusCliRepo::toolPackageZipName(const QString &version)
{
    return QStringLiteral("%1_%2.zip").arg(Stack::toolPackageName, version);
}

QString BusCliRepo::toolPackageAddress(const QString &version) const
{
    if (!m_bindings.settings)
        throw TextFailure(QStringLiteral("The release repository address is not configured"));
    QString base = m_bindings.settings->releaseRepositoryBaseUrl().trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QStringLiteral("%1/windows/%2/%3").arg(base, Stack::toolPackageName, toolPackageZipName(version));
}

DirectoryStatus BusCliRepo::checkFileExistAndNotEmpty(const QString &folder)
{
    switch (inspectFolder(folder)) {
    case FolderContent::missing:
        return DirectoryStatus::doesNotExist;
    case FolderContent::empty:
        return DirectoryStatus::existsEmpty;
    case FolderContent::notEmpty:
        break;
    }
    return DirectoryStatus::existsNotEmpty;
}

bool BusCliRepo::isTamsoCliExePresent(const QString &folder) const
{
    QString base = folder;
    if (m_pathStyle == PathStyle::Windows)
        base.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QString path = joinPath(joinPath(base, Stack::toolFolderName, m_pathStyle), Stack::toolFileName, m_pathStyle);
    return QFileInfo(path).isFile();
}

QCoro::Task<QByteArray> BusCliRepo::fetchPackage(QString address, std::function<void(int)> onDownloadPercent) const
{
    const BusCliRepo self = *this;
    const QUrl url(address);
    if (!isAcceptedPackageAddress(url)) {
        throw TextFailure(
            QStringLiteral("Refusing to download %1: only https addresses (or http on this machine) are accepted")
                .arg(shownAddress(address)));
    }
    QNetworkAccessManager *network = self.m_bindings.network;
    if (!network)
        throw TextFailure(QStringLiteral("No network access is available"));

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(network->get(request));

    AppLog *appLog = self.m_bindings.appLog;
    auto lastPercent = std::make_shared<std::optional<int>>();
    QNetworkReply *progressSource = reply.get();
    QObject::connect(progressSource, &QNetworkReply::downloadProgress, progressSource,
                     [progressSource, appLog, lastPercent, onDownloadPercent](qint64 received, qint64 total) {
                         // Qt reports the received size as the total at the end even
                         // when the server never said how much was coming.
                         const bool sizeAnnounced =
                             progressSource->header(QNetworkRequest::ContentLengthHeader).isValid();
                         if (total <= 0 || !sizeAnnounced)
                             return;
                         if (onDownloadPercent) {
                             const int percent = static_cast<int>(std::clamp<qint64>(received * 100 / total, 0, 99));
                             if (!*lastPercent || percent > **lastPercent) {
                                 *lastPercent = percent;
                                 onDownloadPercent(percent);
                             }
                         }
                         const int shown =
                             static_cast<int>(static_cast<double>(received) / static_cast<double>(total) * 100) - 1;
                         if (shown > 90 && appLog)
                             appLog->append(QString::number(shown));
                         Console::writeLine(QString::number(shown));
                     });

    // A transfer that stops moving is given up, so the polling pause and the
    // progress it holds up end too. Owned by the reply, which outlives this
    // coroutine's resumption from inside abort().
    const int stallLimitMs = downloadStallLimitMs(self.m_bindings.settings);
    auto stalled = std::make_shared<bool>(false);
    auto *stallTimer = new QTimer(progressSource);
    stallTimer->setSingleShot(true);
    stallTimer->setInterval(stallLimitMs);
    QObject::connect(stallTimer, &QTimer::timeout, progressSource, [progressSource, stalled] {
        *stalled = true;
        progressSource->abort();
    });
    const auto restartStallTimer = [stallTimer] { stallTimer->start(); };
    QObject::connect(progressSource, &QNetworkReply::metaDataChanged, stallTimer, restartStallTimer);
    QObject::connect(progressSource, &QNetworkReply::downloadProgress, stallTimer, restartStallTimer);
    stallTimer->start();

    auto replyFinish = qCoro(reply.get());
    co_await replyFinish.waitForFinished();
    stallTimer->stop();

    if (*stalled)
        throw TextFailure(QStringLiteral("Download stalled: no data received for %1 ms").arg(stallLimitMs));
    // Qt turns some statuses (400, 407, 418, ...) into errors of its own: the
    // status the server answered is what counts.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        const QString text = withoutAddressPassword(
            QStringLiteral("HTTP Error: %1 - %2").arg(QString::number(status.toInt()), reason), address);
        self.log(QStringLiteral("ERROR: %1\n").arg(text));
        throw TextFailure(text);
    }
    // No status, or an answer that did not arrive whole.
    if (!status.isValid() || reply->error() != QNetworkReply::NoError)
        throw TextFailure(reply->errorString());
    co_return reply->readAll();
}

void BusCliRepo::verifyPackageDigest(const QString &digest, const QString &zipName) const
{
    log(QStringLiteral("Package SHA-256 of %1: %2\n").arg(zipName, digest));
    if (!m_bindings.settings)
        return;
    const std::optional<QString> pinned = m_bindings.settings->releasePackageSha256(packageVersionOf(zipName));
    if (pinned && pinned->compare(digest, Qt::CaseInsensitive) != 0) {
        throw TextFailure(QStringLiteral("SHA-256 of %1 is %2, but %3 is pinned for it; the package was not unpacked")
                              .arg(zipName, digest, *pinned));
    }
}

QCoro::Task<bool> BusCliRepo::downloadCli(QString address, QString destination, QString zipName,
                                          std::function<void(int)> onDownloadPercent,
                                          std::function<void()> onExtractionStart) const
{
    const BusCliRepo self = *this;
    self.log(QStringLiteral("Download %1\n").arg(shownAddress(address)));
    QString failure;
    try {
        const QByteArray package = co_await self.fetchPackage(address, onDownloadPercent);
        self.log(QStringLiteral("Download completed successfully\n"));
        // Hashing, writing, reading back and unpacking tens of megabytes run
        // on a worker, so the window keeps painting the progress meanwhile.
        // The workers get copies of the paths and bytes; the log lines are
        // written here, in their order, between the steps.
        QCoro::Task<PackageLook> looking = runInBackground([package] { return lookAtPackage(package); });
        const PackageLook look = co_await std::move(looking);
        self.verifyPackageDigest(look.sha256, zipName);
        if (look.refusal)
            throw TextFailure(*look.refusal);

        self.log(QStringLiteral("Creating directory: %1\n").arg(destination));
        QCoro::Task<> creating = runInBackground([destination] { createFolder(destination); });
        co_await std::move(creating);
        const QString zipPath = destination + QLatin1Char('/') + zipName;
        self.log(QStringLiteral("Saving zip file to: %1\n").arg(zipPath));
        QCoro::Task<> saving = runInBackground([zipPath, package] { saveZipFile(zipPath, package); });
        co_await std::move(saving);
        self.log(QStringLiteral("Zip file saved successfully\n"));

        if (onExtractionStart)
            onExtractionStart();
        self.log(QStringLiteral("Starting extraction process...\n"));
        QCoro::Task<ReadBackZip> readingBack =
            runInBackground([zipPath, package] { return readBackZipFile(zipPath, package); });
        const ReadBackZip archive = co_await std::move(readingBack);
        self.log(QStringLiteral("Zip file size: %1 bytes\n").arg(archive.size));
        // What is unpacked must be what was checked.
        if (!archive.isThePackage)
            throw TextFailure(QStringLiteral("%1 changed on disk before it was unpacked").arg(zipPath));

        const QString target = destination + QLatin1Char('/') + Stack::toolFolderName;
        self.log(QStringLiteral("Creating destination directory: %1\n").arg(target));
        QCoro::Task<ZipExtractionResult> unpacking =
            runInBackground([target, package] { return unpackInto(target, package); });
        const ZipExtractionResult extracted = co_await std::move(unpacking);
        for (const SkippedZipEntry &skipped : extracted.skipped)
            self.log(QStringLiteral("Skipped zip entry %1: %2\n").arg(skipped.name, skipped.reason));

        self.log(QStringLiteral("Cleaning up temporary zip file...\n"));
        QCoro::Task<> cleaning = runInBackground([zipPath] { QFile::remove(zipPath); });
        co_await std::move(cleaning);
        self.log(
            QStringLiteral("Download and extraction completed successfully - Files extracted to %1\n").arg(target));
        co_return true;
    } catch (const std::exception &error) {
        failure = withoutAddressPassword(exceptionText(error), address);
    }
    const QString text = QStringLiteral("Download or Extract Tamso CLI failed: ") + failure;
    self.log(QStringLiteral("ERROR: %1\n").arg(text));
    Console::writeLine(QStringLiteral("Download error: ") + text);
    throw TextFailure(text);
}
