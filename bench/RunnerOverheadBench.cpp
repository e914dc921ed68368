// The command runner's own cost: status queries against the tool simulator
// through a ProcessRunner, against the same process starts done
// directly with QProcess (awaiting its end on the event loop, and blocking),
// in alternating blocks of one run so all see the same machine load.
//
//   runner_overhead_bench TOOL COUNT OUTPUT.json
//
// The runner echoes every command to the console; run it with standard output
// sent where the program's would go (/dev/null under a desktop session).
#include "home/data/bus_cli/CommandLine.h"
#include "home/data/bus_cli/ProcessRunner.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace {

constexpr int blockSize = 50;

void prepare(QProcess &process, const QString &tool)
{
    process.setProgram(tool);
    process.setArguments({QStringLiteral("--status"), QStringLiteral("tamso-core")});
    process.setStandardInputFile(QProcess::nullDevice());
}

bool succeeded(QProcess &process)
{
    const QByteArray out = process.readAllStandardOutput();
    process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && !out.isEmpty();
}

// One query done directly as a program with an event loop would: start, go
// back to the loop until the process has finished, read both outputs.
QCoro::Task<bool> directQuery(QString tool)
{
    QProcess process;
    prepare(process, tool);
    process.start();
    co_await qCoro(&process, &QProcess::finished);
    co_return succeeded(process);
}

// The same, blocking the thread until the process has finished.
bool blockingQuery(const QString &tool)
{
    QProcess process;
    prepare(process, tool);
    process.start();
    return process.waitForFinished(-1) && succeeded(process);
}

QCoro::Task<bool> runnerQuery(QString tool)
{
    CommandLine command(tool);
    command.arg(QStringLiteral("--status")).arg(QStringLiteral("tamso-core"));
    ProcessRunner runner;
    ProcessResult result = co_await runner.run(command);
    co_return !result.standardOutput.isEmpty();
}

QCoro::Task<> measure(QString tool, int count, QString outputPath)
{
    qint64 runnerNs = 0;
    qint64 directNs = 0;
    qint64 blockingNs = 0;
    int failures = 0;
    QElapsedTimer clock;
    try {
        for (int done = 0; done < count; done += blockSize) {
            const int block = std::min(blockSize, count - done);
            clock.start();
            for (int i = 0; i < block; ++i) {
                const bool ok = co_await directQuery(tool);
                if (!ok)
                    ++failures;
            }
            directNs += clock.nsecsElapsed();
            clock.start();
            for (int i = 0; i < block; ++i) {
                if (!blockingQuery(tool))
                    ++failures;
            }
            blockingNs += clock.nsecsElapsed();
            clock.start();
            for (int i = 0; i < block; ++i) {
                const bool ok = co_await runnerQuery(tool);
                if (!ok)
                    ++failures;
            }
            runnerNs += clock.nsecsElapsed();
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "runner query failed: %s\n", error.what());
        ++failures;
    }
    QFile output(outputPath);
    if (output.open(QIODevice::WriteOnly)) {
        const QJsonObject result{{QStringLiteral("count"), count},
                                 {QStringLiteral("failures"), failures},
                                 {QStringLiteral("runner_s"), runnerNs / 1e9},
                                 {QStringLiteral("direct_s"), directNs / 1e9},
                                 {QStringLiteral("blocking_s"), blockingNs / 1e9}};
        output.write(QJsonDocument(result).toJson(QJsonDocument::Compact));
    }
    QCoreApplication::exit(failures == 0 && output.error() == QFile::NoError ? 0 : 1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: runner_overhead_bench TOOL COUNT OUTPUT.json\n");
        return 2;
    }
    const QString tool = QString::fromLocal8Bit(argv[1]);
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    const QString output = QString::fromLocal8Bit(argv[3]);
    QTimer::singleShot(0, [tool, count, output] { measure(tool, count, output); });
    return application.exec();
}
