// Kepware project files and device spreadsheets at plant scale: projects for
// 1,000 and 10,000 devices generated and synchronised back, and a
// 100,000-row device sheet read. Checking a project's form alone and scanning
// the sheet's XML alone show the floors under the sync and the reader; the
// project tree alone, what a file in another form costs first.
//
//   kepware_files_bench [benchmark flags]
//   kepware_files_bench --write-device-sheet PATH   (the sheet, for other readers)
//   kepware_files_bench --device-sheet-peak PATH    (one read's peak memory, as JSON)
#include "home/data/kepware/JsonTreeRelease.h"
#include "home/data/kepware/KepwareProjectEncoding.h"
#include "home/data/kepware/KepwareProjectFile.h"
#include "home/data/kepware/KepwareProjectGeneration.h"
#include "home/data/kepware/KepwareProjectParsing.h"
#include "home/data/kepware/KepwareTemplateAsset.h"
#include "home/data/kepware/KepwareWriterFormScan.h"
#include "home/data/spreadsheet/DeviceSheet.h"
#include "home/data/spreadsheet/XlsxWorkbookParts.h"
#include "home/data/spreadsheet/XlsxWorkbookReader.h"
#include "home/data/spreadsheet/XlsxXmlScanner.h"
#include "home/data/spreadsheet/XlsxZipArchive.h"

#include "PlantFiles.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <malloc.h>

#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace {

constexpr int sheetRows = 100000;

void generateProject(benchmark::State &state)
{
    const int projectDevices = static_cast<int>(state.range(0));
    const QString templateText = readKepwareTemplateText();
    const QList<KepwareDevice> devices = plantDevices(projectDevices);
    qsizetype bytes = 0;
    // One untimed round first: at 10,000 devices a single timed round would
    // otherwise also pay for the heap's first growth.
    benchmark::DoNotOptimize(kepwareJsonToBytes(generateKepwareProject(templateText, devices).json).size());
    for (auto _ : state) {
        KepwareExportResult result = generateKepwareProject(templateText, devices);
        const QByteArray file = kepwareJsonToBytes(std::move(result.json));
        bytes = file.size();
        benchmark::DoNotOptimize(file.constData());
    }
    state.counters["devices"] = projectDevices;
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    state.SetItemsProcessed(state.iterations() * projectDevices);
}
BENCHMARK(generateProject)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void syncProjectPorts(benchmark::State &state)
{
    const int projectDevices = static_cast<int>(state.range(0));
    QList<KepwareDevice> devices = plantDevices(projectDevices);
    const QByteArray file = kepwareJsonToBytes(generateKepwareProject(readKepwareTemplateText(), devices).json);
    for (int i = 0; i < devices.size(); i += 2)
        devices[i].port += 1; // half the ports move
    int updated = 0;
    // From the bytes read to the bytes written, as the port sync does it.
    benchmark::DoNotOptimize(syncKepwareProjectFilePorts(file, devices).updated); // untimed
    for (auto _ : state) {
        const KepwareSyncedProjectFile synced = syncKepwareProjectFilePorts(file, devices);
        updated = synced.updated;
        benchmark::DoNotOptimize(synced.bytes.constData());
    }
    state.counters["updated"] = updated;
    state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
    state.SetItemsProcessed(state.iterations() * projectDevices);
}
BENCHMARK(syncProjectPorts)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The floor under the sync: checking that a project file is in the writer's
// form and finding its ports, without writing anything.
void scanProject(benchmark::State &state)
{
    const int projectDevices = static_cast<int>(state.range(0));
    const QByteArray file =
        kepwareJsonToBytes(generateKepwareProject(readKepwareTemplateText(), plantDevices(projectDevices)).json);
    for (auto _ : state) {
        const std::optional<KepwarePortSites> sites = scanKepwareWriterForm(file);
        if (!sites)
            throw std::runtime_error("a generated project is not in the writer's form");
        benchmark::DoNotOptimize(sites->devices.constData());
    }
    state.SetItemsProcessed(state.iterations() * projectDevices);
}
BENCHMARK(scanProject)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// What a file in another form costs before its sync: the project tree alone,
// read from the file and freed again as the sync frees it.
void parseProject(benchmark::State &state)
{
    const int projectDevices = static_cast<int>(state.range(0));
    const QByteArray file =
        kepwareJsonToBytes(generateKepwareProject(readKepwareTemplateText(), plantDevices(projectDevices)).json);
    benchmark::DoNotOptimize(decodeKepwareProjectBytes(file).size()); // untimed
    for (auto _ : state) {
        nlohmann::ordered_json tree = decodeKepwareProjectBytes(file);
        benchmark::DoNotOptimize(tree.size());
        releaseJsonTree(tree);
    }
    state.SetItemsProcessed(state.iterations() * projectDevices);
}
BENCHMARK(parseProject)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void readDeviceSheetRows(benchmark::State &state)
{
    const QByteArray bytes = plantDeviceSheet(sheetRows);
    qsizetype rows = 0;
    for (auto _ : state) {
        const DeviceSheet sheet = readDeviceSheet(bytes);
        rows = sheet.rowCount;
        benchmark::DoNotOptimize(sheet.deviceRows.constData());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
    state.SetItemsProcessed(state.iterations() * sheetRows);
}
BENCHMARK(readDeviceSheetRows)->Unit(benchmark::kMillisecond);

// The floor under the reader: inflating the shared strings and the sheet and
// scanning their XML, without looking at an element.
void tokenizeDeviceSheet(benchmark::State &state)
{
    const QByteArray bytes = plantDeviceSheet(sheetRows);
    qsizetype elements = 0;
    for (auto _ : state) {
        const XlsxZipArchive archive(bytes);
        const XlsxWorkbookParts parts = locateXlsxWorkbookParts(archive);
        elements = 0;
        for (const QString &name : {parts.sharedStrings, parts.firstSheet->part}) {
            XlsxXmlScanner part(archive, name);
            while (part.next() != XlsxXmlScanner::Token::EndOfDocument)
                ++elements;
        }
        benchmark::DoNotOptimize(elements);
    }
    state.counters["elements"] = static_cast<double>(elements);
    state.SetItemsProcessed(state.iterations() * sheetRows);
}
BENCHMARK(tokenizeDeviceSheet)->Unit(benchmark::kMillisecond);

// A figure of this process from /proc/self/status, in kB.
qint64 processStatusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read /proc/self/status");
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    }
    throw std::runtime_error("no such figure in /proc/self/status");
}

// The memory one read of the sheet at `path` takes at its peak: the highest
// resident size while reading, above the size before it.
int reportDeviceSheetPeak(const char *path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1) // resets the peak to the present size
        return 1;
    clearRefs.close();
    const qint64 before = processStatusKb("VmRSS");
    const DeviceSheet sheet = readDeviceSheet(bytes);
    const qint64 peak = processStatusKb("VmHWM");
    std::printf("{\"rows\": %d, \"peak_mb\": %.1f}\n", sheet.rowCount, static_cast<double>(peak - before) / 1024);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string_view(argv[1]) == "--device-sheet-peak")
        return reportDeviceSheetPeak(argv[2]);
    if (argc == 3 && std::string_view(argv[1]) == "--write-device-sheet") {
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (!file.open(QIODevice::WriteOnly) || file.write(plantDeviceSheet(sheetRows)) < 0 || !file.flush())
            return 1;
        return 0;
    }
    // Repeated runs compare the work, not the kernel's page faults: without
    // this, glibc hands the memory of a 10,000-device project (past its
    // largest mmap threshold) back to the system after every run and the next
    // run faults it all in again, while the 1,000-device run reuses its heap.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
