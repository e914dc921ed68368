/*
 * Turns the operation log into what the log panel shows, searches and saves.
 * OperationLogSource::of copies the log's rotated file names, memory lines and arrival times. The
 * search and the save read those files when there are any, and otherwise format the memory lines
 * as records the way the file writes them. Both run through runInBackground on a moved copy of the
 * source, so the worker never reads the live AppLog.
 */
#include "home/logic/log/OperationLogView.h"

#include "common/AppException.h"
#include "common/AppLog.h"
#include "common/BackgroundWork.h"
#include "common/OperationLogFile.h"

#include <QFile>
#include <QSaveFile>

namespace {

// The memory lines as records, like the file's.
QStringList memoryRecords(const OperationLogSource &source)
{
    QStringList records;
    records.reserve(source.lines.size());
    for (qsizetype i = 0; i < source.lines.size(); ++i) {
        // A line past the end of `arrivals` still gets a record, with an invalid time.
        const QDateTime at = i < source.arrivals.size() ? source.arrivals.at(i) : QDateTime();
        records.append(OperationLogFile::recordOf(at, source.lines.at(i)));
    }
    return records;
}

OperationLogMatches findIn(const OperationLogSource &source, const QString &needle)
{
    OperationLogMatches matches;
    const auto take = [&](const QString &line) {
        if (!line.contains(needle, Qt::CaseInsensitive))
            return;
        matches.text += line + QLatin1Char('\n');
        ++matches.count;
    };
    // A memory line may hold several lines, so each part is matched on its own.
    if (source.files.isEmpty()) {
        for (const QString &record : memoryRecords(source))
            for (const QString &line : record.split(QLatin1Char('\n')))
                take(line);
        return matches;
    }
    for (const QString &name : source.files) {
        QFile file(name);
        // An unreadable file is skipped, which keeps the search from throwing.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        while (!file.atEnd()) {
            QString line = QString::fromUtf8(file.readLine());
            // readLine keeps the line end; dropping it makes `take` add exactly one.
            if (line.endsWith(QLatin1Char('\n')))
                line.chop(1);
            take(line);
        }
    }
    return matches;
}

void writeWholeLog(const OperationLogSource &source, const QString &path)
{
    // QSaveFile replaces `path` only on commit, so a throw from writeOperationLog leaves any old
    // file untouched.
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly))
        throw TextFailure(QStringLiteral("Cannot save the log: ") + target.errorString());
    writeOperationLog(source, target);
    if (!target.commit())
        throw TextFailure(QStringLiteral("Cannot save the log: ") + target.errorString());
}

} // namespace

OperationLogSnapshot OperationLogSnapshot::of(const QStringList &lines, const QList<QDateTime> &arrivals)
{
    OperationLogSnapshot snapshot;
    snapshot.text = lines.join(QString());
    // For lines ["a\nb", "c\n", "d\n"] with times t0, t1, t2, the text is "a\nbc\nd\n" and
    // lineTimes ends as [t0, invalid, t2, invalid]. "c" continues "b", and the empty line after
    // the last "\n" gets a time too.
    snapshot.lineTimes.append(QDateTime()); // the text's first line, until a line begins it
    bool atLineStart = true;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // An empty line adds no text, so it must not take a time or reset `atLineStart`.
        if (line.isEmpty())
            continue;
        if (atLineStart && i < arrivals.size())
            snapshot.lineTimes.last() = arrivals.at(i);
        // Each line end inside this line starts another line of the text.
        const qsizetype ends = line.count(QLatin1Char('\n'));
        for (qsizetype end = 0; end < ends; ++end)
            snapshot.lineTimes.append(QDateTime());
        atLineStart = line.endsWith(QLatin1Char('\n'));
    }
    return snapshot;
}

OperationLogSource OperationLogSource::of(const AppLog &appLog)
{
    OperationLogSource source;
    if (const OperationLogFile *file = appLog.file())
        source.files = file->filesOldestFirst();
    source.lines = appLog.logs();
    source.arrivals = appLog.arrivals();
    return source;
}

void writeOperationLog(const OperationLogSource &source, QIODevice &target)
{
    if (source.files.isEmpty()) {
        for (const QString &record : memoryRecords(source))
            target.write((record + QLatin1Char('\n')).toUtf8());
    }
    for (const QString &name : source.files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            throw TextFailure(QStringLiteral("Cannot save the log: ") + file.errorString());
        // The file is copied in 64 KiB pieces rather than read whole.
        while (!file.atEnd())
            target.write(file.read(1 << 16));
    }
}

QCoro::Task<OperationLogMatches> searchOperationLog(OperationLogSource source, QString needle)
{
    QCoro::Task<OperationLogMatches> searching =
        runInBackground([source = std::move(source), needle = std::move(needle)] { return findIn(source, needle); });
    OperationLogMatches matches = co_await std::move(searching);
    co_return matches;
}

QCoro::Task<> saveOperationLog(OperationLogSource source, QString path)
{
    QCoro::Task<> saving =
        runInBackground([source = std::move(source), path = std::move(path)] { writeWholeLog(source, path); });
    co_await std::move(saving);
}
