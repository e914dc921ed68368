#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class AppLog;
class QIODevice;

// What the log panel shows and does with the operation log, apart from
// widgets: the snapshot with each line's time of arrival, a search
// over every line written (the rotated files too), and saving the whole log.

// The lines as written, joined with no separator (oldest first), and for
// each line of that text as the box shows it (split at "\n") the time it
// arrived; an invalid time for a line that continues the one before it.
struct OperationLogSnapshot
{
    QString text;
    QList<QDateTime> lineTimes;

    static OperationLogSnapshot of(const QStringList &lines, const QList<QDateTime> &arrivals);
};

struct OperationLogMatches
{
    QString text; // the matching lines, one per line, oldest first
    int count = 0;
};

// The copy of the log the panel searches and saves: its files when it has
// them (they hold every line, older runs' too), otherwise the lines in memory.
struct OperationLogSource
{
    QStringList files; // oldest first
    QStringList lines;
    QList<QDateTime> arrivals;

    static OperationLogSource of(const AppLog &appLog);
};

// The lines that contain `needle` as plain text, ignoring letter case. Runs on
// a worker thread; never throws (an unreadable file adds nothing).
QCoro::Task<OperationLogMatches> searchOperationLog(OperationLogSource source, QString needle);

// Writes the whole log, as saved, to `target` where it is called; fails
// with "Cannot save the log: {reason}" when a file cannot be read.
void writeOperationLog(const OperationLogSource &source, QIODevice &target);

// Writes the whole log to `path`, replacing it. Runs on a worker thread;
// fails with "Cannot save the log: {reason}".
QCoro::Task<> saveOperationLog(OperationLogSource source, QString path);
