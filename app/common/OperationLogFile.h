#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

// The operation log on disk: every line with the time it arrived, appended
// as it comes to `path`; when the file would grow past the limit it
// becomes "{path}.1" (the older ones "{path}.2" ...), and the oldest beyond
// `keptFiles` goes. Records read "[YYYY-MM-DDTHH:MM:SS.mmm] {line}", one per
// line (a line's own trailing line end is not doubled).
struct OperationLogLimits
{
    qint64 maxFileBytes = 1024 * 1024;
    int keptFiles = 5; // the current file included
};

class OperationLogFile
{
public:
    // One line as a record, without its line end: "[YYYY-MM-DDTHH:MM:SS.mmm] {line}"
    // (the line's own trailing line end dropped).
    static QString recordOf(const QDateTime &at, const QString &line);

    // "{folder of the application log}/tamso_dozi_operations.log".
    static QString pathBeside(const QString &applicationLogPath);

    explicit OperationLogFile(QString path, OperationLogLimits limits = {});

    // Never throws: a line that cannot be written is not written (the panel
    // still shows it from memory), and writing is tried again with the next.
    void append(const QDateTime &at, const QString &line);

    // The files that exist, oldest first.
    QStringList filesOldestFirst() const;

    const QString &path() const { return m_path; }

private:
    bool openForAppend();
    void rotate();
    QString numbered(int index) const;

    QString m_path;
    OperationLogLimits m_limits;
    QFile m_file;
};
