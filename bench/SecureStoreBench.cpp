// The secure store: saving and loading every record and text it keeps, warm
// (the same store object again and again, as while the program runs) and
// cold (a new store object, as at start-up; saving into an empty folder also
// creates the folder and the key). Beside them the floor of the same file
// work: one atomic replace of a file (write, flush, rename, flush the folder)
// per saved entry, and one read of the key and store files per loaded entry.
#include "common/SecureStorage.h"
#include "platform/linux/LinuxSecretStore.h"

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// The records as a signed-in operator's installation holds them.
struct Records
{
    // One of each record type the store saves, filled once and reused by every benchmark.
    TamsoCoreModel core;
    TamsoCliModel cli;
    UserModel user;
    AppPortConfigModel ports;
    DnsPortConfigModel dns;
};

Records plantRecords()
{
    Records records;
    records.cli.version = QStringLiteral("0.5.5");
    records.cli.userId = QStringLiteral("local-operator");
    records.cli.isInit = true;
    records.cli.installationDir = QStringLiteral("C:\\TamsoDozi");
    records.cli.basedCmd = QStringLiteral("C:\\TamsoDozi\\tamso-bus-cli");
    records.core.version = QStringLiteral("1.1.1");
    records.core.userId = records.cli.userId;
    records.core.installationDir = records.cli.installationDir;
    records.core.basedCmd = records.cli.basedCmd;
    records.core.dbUsername = QStringLiteral("postgres");
    records.core.dbPassword = QStringLiteral("bench-db-password");
    records.core.dbName = QStringLiteral("tamso");
    records.core.dbHost = QStringLiteral("127.0.0.1");
    records.core.dbStorage = QStringLiteral("C:\\TamsoDozi\\data");
    records.core.dbPort = 5432;
    records.core.mqttPort = 1883;
    records.core.maskMqttPort = 1883;
    records.core.mqttHost = QStringLiteral("127.0.0.1");
    records.core.otaUrl = QStringLiteral("https://releases.example.invalid");
    records.core.otaAccessToken = QStringLiteral("bench-ota-token");
    records.core.appUrl = QStringLiteral("http://127.0.0.1:8080");
    records.user.userId = records.cli.userId;
    records.user.fullName = QStringLiteral("Operator");
    records.user.role = QStringLiteral("admin");
    // A 600-character access token, like the two tokens saved separately, gives the entries a
    // fixed bulk.
    records.user.accessToken = QString(600, u'a');
    records.ports = AppPortConfigModel{QStringLiteral("plant.example.invalid"), 1883, 8080, 5432};
    records.dns.dns = QStringLiteral("plant.example.invalid");
    return records;
}

// Built during static initialisation, before main, so no benchmark pays for them.
const Records records = plantRecords();
const QString token(600, u't');
// Must match the nine require calls in saveEverything and loadEverything: items processed count
// it, and each floor repeats its file work this many times per round.
constexpr int entriesPerRound = 9; // five records, two tokens, phone number and password

// Reduces any ResState result to whether it succeeded, dropping the loaded or saved value.
template <typename T> QCoro::Task<bool> succeeded(QCoro::Task<ResState<T>> task)
{
    const ResState<T> state = co_await std::move(task);
    co_return state.isSuccess();
}

// The store operations complete without suspending; their tasks are done on return.
template <typename T> void require(QCoro::Task<ResState<T>> task)
{
    // A failure throws, ending the run instead of timing a store that did not work.
    if (!QCoro::waitFor(succeeded(std::move(task))))
        throw std::runtime_error("a store operation failed");
}

// Nine entries in a fixed order: the five records, both tokens, then the phone number and password
// through the generic writeData.
void saveEverything(SecureStorage &storage)
{
    require(storage.saveTamsoCore(records.core));
    require(storage.saveTamsoCli(records.cli));
    require(storage.saveCurrentUser(records.user));
    require(storage.saveAppPortConfig(records.ports));
    require(storage.saveDnsPortConfig(records.dns));
    require(storage.saveAccessToken(token));
    require(storage.saveRefreshToken(token));
    require(storage.writeData(QLatin1String(SecureStorage::kPhoneNumber), QStringLiteral("0900000000")));
    require(storage.writeData(QLatin1String(SecureStorage::kPassword), QStringLiteral("bench-password")));
}

// Loads the same nine entries saveEverything writes; each benchmark calling it fills the store
// with saveEverything first.
void loadEverything(SecureStorage &storage)
{
    require(storage.loadTamsoCore());
    require(storage.loadTamsoCli());
    require(storage.loadCurrentUser());
    require(storage.loadAppPortConfig());
    require(storage.loadDnsPortConfig());
    require(storage.getAccessToken());
    require(storage.getRefreshToken());
    require(storage.loadData(QLatin1String(SecureStorage::kPhoneNumber)));
    require(storage.loadData(QLatin1String(SecureStorage::kPassword)));
}

std::string storeFolderIn(const QTemporaryDir &dir)
{
    // A path inside the temporary directory that does not exist yet, so a first save meets no
    // folder.
    return QDir(dir.path()).filePath(QStringLiteral("store")).toStdString();
}

struct OpenStore
{
    // secrets is constructed before storage because members initialise in declaration order, and
    // storage takes a reference to it; swapping the two members would hand storage an
    // unconstructed store.
    explicit OpenStore(const std::string &folder)
        : secrets(folder)
        , storage(secrets)
    {}
    platform::LinuxSecretStore secrets;
    SecureStorage storage;
};

void saveWarm(benchmark::State &state)
{
    const QTemporaryDir dir;
    OpenStore store(storeFolderIn(dir));
    // One untimed save first, so the timed rounds overwrite existing entries in an existing
    // folder.
    saveEverything(store.storage);
    for (auto _ : state)
        saveEverything(store.storage);
    state.SetItemsProcessed(state.iterations() * entriesPerRound);
}
// Timed on the wall clock, since waits on the file system pass off the CPU.
BENCHMARK(saveWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

void saveCold(benchmark::State &state)
{
    for (auto _ : state) {
        // Each round gets a fresh temporary directory, made and removed with timing paused, so
        // only opening the store and the first saves into it count.
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        const std::string folder = storeFolderIn(*dir);
        state.ResumeTiming();
        OpenStore store(folder);
        saveEverything(store.storage);
        state.PauseTiming();
        // Deletes the directory and the store within it, outside the timing.
        dir.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * entriesPerRound);
}
BENCHMARK(saveCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void loadWarm(benchmark::State &state)
{
    const QTemporaryDir dir;
    OpenStore store(storeFolderIn(dir));
    saveEverything(store.storage);
    for (auto _ : state)
        loadEverything(store.storage);
    state.SetItemsProcessed(state.iterations() * entriesPerRound);
}
BENCHMARK(loadWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

void loadCold(benchmark::State &state)
{
    const QTemporaryDir dir;
    const std::string folder = storeFolderIn(dir);
    {
        // Filled in its own scope, so that store object is gone before the timed rounds and each
        // round reads through a new one.
        OpenStore filled(folder);
        saveEverything(filled.storage);
    }
    for (auto _ : state) {
        OpenStore store(folder);
        loadEverything(store.storage);
    }
    state.SetItemsProcessed(state.iterations() * entriesPerRound);
}
BENCHMARK(loadCold)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- The floor: the same file work without the store -------------------------

void replaceAtomically(const std::string &folder, const std::string &path, const std::string &bytes)
{
    // Written beside the target so the rename stays within one folder, where it replaces the old
    // file in one step.
    const std::string temporary = path + ".tmp";
    const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Steps run in order and stop at the first failure: write, flush the data to disk, close, then
    // rename over the target.
    if (file < 0 || ::write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fsync(file) != 0 || ::close(file) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot replace a file");
    // Flushing the folder after the rename makes the new name itself reach the disk.
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0 || ::fsync(directory) != 0 || ::close(directory) != 0)
        throw std::runtime_error("cannot flush a folder");
}

std::string readWhole(const std::string &path)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        throw std::runtime_error("cannot open a file");
    std::string content;
    char buffer[4096];
    // Reads 4096 bytes at a time until read returns 0 at the end of the file.
    for (ssize_t count; (count = ::read(file, buffer, sizeof buffer)) > 0;)
        content.append(buffer, static_cast<size_t>(count));
    ::close(file);
    return content;
}

// The size of the store file once every entry is in it.
std::string fullStoreFile(const std::string &folder)
{
    // Fills a store in folder, then returns the whole content of its store file, read after all
    // nine entries are in it.
    OpenStore filled(folder);
    saveEverything(filled.storage);
    return readWhole((std::filesystem::path(folder) / platform::LinuxSecretStore::kStoreFileName).string());
}

void saveFloor(benchmark::State &state)
{
    const QTemporaryDir dir;
    const std::string folder = storeFolderIn(dir);
    // Each floor write carries as many bytes as the full store file.
    const std::string bytes = fullStoreFile(folder);
    // A file name of its own, so the floor never touches the store's files.
    const std::string path = (std::filesystem::path(folder) / "floor.json").string();
    for (auto _ : state) {
        for (int i = 0; i < entriesPerRound; ++i)
            replaceAtomically(folder, path, bytes);
    }
    state.SetItemsProcessed(state.iterations() * entriesPerRound);
}
BENCHMARK(saveFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void loadFloor(benchmark::State &state)
{
    const QTemporaryDir dir;
    const std::string folder = storeFolderIn(dir);
    // Called only so the key and store files exist for the reads; its content is unused.
    fullStoreFile(folder);
    const std::string keyPath = (std::filesystem::path(folder) / platform::LinuxSecretStore::kKeyFileName).string();
    const std::string storePath =
        (std::filesystem::path(folder) / platform::LinuxSecretStore::kStoreFileName).string();
    for (auto _ : state) {
        for (int i = 0; i < entriesPerRound; ++i) {
            // Two reads per entry, the key file and then the store file.
            benchmark::DoNotOptimize(readWhole(keyPath).size());
            benchmark::DoNotOptimize(readWhole(storePath).size());
        }
    }
    state.SetItemsProcessed(state.iterations() * entriesPerRound);
}
BENCHMARK(loadFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
