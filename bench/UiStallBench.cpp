// How long the window's thread goes unanswered while the Kepware screen's
// file operations work at plant scale: a port sync of a 10,000-device project
// and an import of a 100,000-row device sheet whose rows are already known
// (so no row waits for the core service: the worst case for the window). The
// work card shows their progress as on the screen. A 10 ms timer on the
// window's thread measures how late it comes. Given the folder of the tool
// (the simulator), it also measures the dashboard's status poll: rounds of
// the three status queries the dashboard asks every period. With the
// settings file of TAMSO_SETTINGS_INI naming a release server, it also
// measures a tool package download, saved and unpacked as at installation,
// once for the usual package and once for the server's 50 MB one. Last it
// measures the removal of an installation folder of 20,000 files.
//
//   ui_stall_bench OUTPUT.json [TOOL_FOLDER]
#include "bindings/AppBindings.h"
#include "common/AppLog.h"
#include "common/AppSettings.h"
#include "common/InstallationPathStorage.h"
#include "home/data/bus_cli/BusCliRepo.h"
#include "home/data/bus_cli/StackConstants.h"
#include "home/data/kepware/KepwareProjectEncoding.h"
#include "home/data/kepware/KepwareProjectGeneration.h"
#include "home/data/kepware/KepwareTemplateAsset.h"
#include "home/logic/FileQuestions.h"
#include "home/logic/kepware/KepwareFileFlows.h"
#include "home/presentation/kepware/KepwareWorkOverlay.h"

#include "PlantFiles.h"
#include "StallMeter.h"

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

constexpr int projectDevices = 10000;
constexpr int sheetRows = 100000;
constexpr int pollRounds = 10;
constexpr int installedFiles = 20000;

// Answers every file question with one path.
class FixedAnswer final : public FileQuestions
{
public:
    QString path;
    QCoro::Task<std::optional<QString>> chooseFileToSave(QString, QString, QString) override { co_return path; }
    QCoro::Task<std::optional<QString>> chooseFileToOpen(QString, QString) override { co_return path; }
    bool isStillAsking() const override { return true; }
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs one operation with the meter on; its stalls and how long it took.
QCoro::Task<QJsonObject> measured(StallMeter &meter, QCoro::Task<std::optional<KepwareFileOutcome>> operation)
{
    QElapsedTimer clock;
    clock.start();
    meter.start();
    const std::optional<KepwareFileOutcome> outcome = co_await std::move(operation);
    meter.stop();
    QJsonObject figures = meter.figures();
    figures.insert(QStringLiteral("seconds"), double(clock.nsecsElapsed()) / 1e9);
    figures.insert(QStringLiteral("outcome"), outcome ? outcome->text : QStringLiteral("(none)"));
    co_return figures;
}

// Rounds of the dashboard's status queries, one after the other as the
// dashboard asks them.
QCoro::Task<std::optional<KepwareFileOutcome>> pollStatuses(QString toolFolder)
{
    const AppBindings noBindings;
    const BusCliRepo repo(noBindings);
    const QStringList services{Stack::postgres, Stack::mosquitto, Stack::tamsoCore};
    int answered = 0;
    for (int round = 0; round < pollRounds; ++round) {
        for (const QString &service : services) {
            const QString status = co_await repo.checkServiceStatus(service, toolFolder);
            if (!status.isEmpty())
                ++answered;
        }
    }
    co_return KepwareFileOutcome::success(QStringLiteral("%1 statuses read").arg(answered));
}

// The tool package from the release server the settings name (the bench's
// own, served slowly in chunks as over a real line), saved and unpacked.
// With `mode` ("large"), the server's package of that kind.
QCoro::Task<std::optional<KepwareFileOutcome>> downloadToolPackage(QString folder, QString mode)
{
    AppSettings settings(qEnvironmentVariable("TAMSO_SETTINGS_INI"));
    AppLog appLog;
    QNetworkAccessManager network;
    AppBindings bindings;
    bindings.settings = &settings;
    bindings.appLog = &appLog;
    bindings.network = &network;
    const BusCliRepo repo(bindings);
    QUrl address(repo.toolPackageAddress(Stack::freshToolPackageVersion));
    if (!mode.isEmpty())
        address.setPath(QLatin1Char('/') + mode + address.path());
    const QString zipName = BusCliRepo::toolPackageZipName(Stack::freshToolPackageVersion);
    QCoro::Task<bool> downloading = repo.downloadCli(address.toString(), folder, zipName, nullptr, nullptr);
    const bool done = co_await std::move(downloading);
    co_return KepwareFileOutcome::success(done ? QStringLiteral("downloaded") : QStringLiteral("not downloaded"));
}

// An installation folder as this program leaves it (the marker, the tool
// folder), with `files` small files in the tool folder.
bool writeInstallation(const QString &folder, int files)
{
    if (!QDir().mkpath(folder) ||
        !writeFile(folder + QLatin1Char('/') + InstallationPathStorage::markerFileName, QByteArray()))
        return false;
    for (int file = 0; file < files; ++file) {
        const QString subfolder = QStringLiteral("%1/%2/data/%3").arg(folder, Stack::toolFolderName).arg(file / 500);
        if (file % 500 == 0 && !QDir().mkpath(subfolder))
            return false;
        if (!writeFile(QStringLiteral("%1/file-%2.dat").arg(subfolder).arg(file), QByteArray(64, 'x')))
            return false;
    }
    return true;
}

// The last step of an uninstall: the installation folder removed.
QCoro::Task<std::optional<KepwareFileOutcome>> removeInstallation(QString folder)
{
    AppLog appLog;
    AppBindings bindings;
    bindings.appLog = &appLog;
    const BusCliRepo repo(bindings);
    const bool deleted = co_await repo.deleteDirectory(folder);
    co_return KepwareFileOutcome::success(deleted ? QStringLiteral("deleted") : QStringLiteral("not deleted"));
}

QCoro::Task<int> run(QString outputPath, QString toolFolder)
{
    QTemporaryDir folder;
    const QList<KepwareDevice> devices = plantDevices(projectDevices);
    QList<KepwareDevice> moved = devices;
    for (KepwareDevice &device : moved)
        device.port += 1;
    const QString project = folder.filePath(QStringLiteral("plant.json"));
    const QString sheet = folder.filePath(QStringLiteral("devices.xlsx"));
    if (!writeFile(project, kepwareJsonToBytes(generateKepwareProject(readKepwareTemplateText(), devices).json)) ||
        !writeFile(sheet, plantDeviceSheet(sheetRows))) {
        std::fprintf(stderr, "cannot write the benchmark files\n");
        co_return 1;
    }
    // Every row of the sheet names a known device on its own port.
    QList<KepwareDevice> sheetDevices;
    for (int row = 1; row <= sheetRows; ++row)
        sheetDevices.append(KepwareDevice{
            QStringLiteral("L%1.%2").arg(row / 20, 5, 10, QChar(u'0')).arg(row % 20 + 1, 2, 10, QChar(u'0')), row,
            20000 + row % 40000});

    QWidget window;
    window.resize(1200, 700);
    KepwareWorkOverlay work(&window);
    window.show();
    FixedAnswer answer;
    KepwareFileFlows flows(nullptr, &answer, AppBindings());
    QObject::connect(&flows, &StateHolderBase::stateChanged, &window, [&] {
        if (const auto *working = std::get_if<KepwareFilesWorking>(&flows.state()))
            work.showWork(working->title);
        else
            work.hideWork();
    });
    QObject::connect(&flows, &KepwareFileFlows::rowProgress, &work, &KepwareWorkOverlay::setRowProgress);

    // The window's first frames, and the card's first showing, are not what
    // is measured.
    const std::chrono::milliseconds settle(300);
    work.showWork(QStringLiteral("Syncing ports..."));
    co_await QCoro::sleepFor(settle);
    work.hideWork();
    co_await QCoro::sleepFor(settle);

    StallMeter meter;
    QJsonObject figures;
    answer.path = project;
    QCoro::Task<QJsonObject> syncing = measured(meter, flows.syncPorts(moved));
    const QJsonObject synced = co_await std::move(syncing);
    figures.insert(QStringLiteral("sync"), synced);
    answer.path = sheet;
    QCoro::Task<QJsonObject> importing = measured(meter, flows.importSpreadsheet(sheetDevices));
    const QJsonObject imported = co_await std::move(importing);
    figures.insert(QStringLiteral("import"), imported);
    if (!toolFolder.isEmpty()) {
        QCoro::Task<QJsonObject> polling = measured(meter, pollStatuses(toolFolder));
        const QJsonObject polled = co_await std::move(polling);
        figures.insert(QStringLiteral("poll"), polled);
    }
    if (!qEnvironmentVariableIsEmpty("TAMSO_SETTINGS_INI")) {
        QCoro::Task<QJsonObject> downloading =
            measured(meter, downloadToolPackage(folder.filePath(QStringLiteral("tool")), QString()));
        const QJsonObject downloaded = co_await std::move(downloading);
        figures.insert(QStringLiteral("download"), downloaded);
        QCoro::Task<QJsonObject> downloadingLarge =
            measured(meter, downloadToolPackage(folder.filePath(QStringLiteral("large")), QStringLiteral("large")));
        const QJsonObject downloadedLarge = co_await std::move(downloadingLarge);
        figures.insert(QStringLiteral("download_large"), downloadedLarge);
    }
    const QString installation = folder.filePath(QStringLiteral("installation"));
    if (!writeInstallation(installation, installedFiles)) {
        std::fprintf(stderr, "cannot write the installation folder\n");
        co_return 1;
    }
    QCoro::Task<QJsonObject> removing = measured(meter, removeInstallation(installation));
    const QJsonObject removed = co_await std::move(removing);
    figures.insert(QStringLiteral("uninstall"), removed);

    QFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(outputPath));
        co_return 1;
    }
    output.write(QJsonDocument(figures).toJson());
    co_return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 2 && arguments.size() != 3) {
        std::fprintf(stderr, "usage: ui_stall_bench OUTPUT.json [TOOL_FOLDER]\n");
        return 2;
    }
    int exitCode = 1;
    QCoro::Task<int> running = run(arguments.at(1), arguments.value(2));
    QCoro::connect(std::move(running), &application, [&](int code) {
        exitCode = code;
        application.quit();
    });
    application.exec();
    return exitCode;
}
