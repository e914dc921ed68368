/*
 * Appends timestamped records to a file and rotates numbered copies when the next record would
 * pass the size limit. append opens the file only when needed, rotates when required, then writes
 * and flushes each record; any failure closes the file, so the next append tries the open again.
 * rotate deletes the last kept copy, then moves "{path}.N" to "{path}.N+1" from the highest down,
 * and filesOldestFirst lists the copies in that same order.
 */
#include "common/OperationLogFile.h"

#include <QDir>
#include <QFileInfo>

QString OperationLogFile::recordOf(const QDateTime &at, const QString &line)
{
    QString text = line;
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return QLatin1Char('[') + at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("] ") + text;
}

QString OperationLogFile::pathBeside(const QString &applicationLogPath)
{
    return QFileInfo(applicationLogPath).dir().filePath(QStringLiteral("tamso_dozi_operations.log"));
}

OperationLogFile::OperationLogFile(QString path, OperationLogLimits limits)
    : m_path(std::move(path))
    , m_limits(limits)
{
    // At least one file is kept; with one, rotating simply deletes the current file.
    m_limits.keptFiles = qMax(1, m_limits.keptFiles);
    m_file.setFileName(m_path);
}

void OperationLogFile::append(const QDateTime &at, const QString &line)
{
    const QByteArray record = (recordOf(at, line) + QLatin1Char('\n')).toUtf8();
    if (!m_file.isOpen() && !openForAppend())
        return;
    // An empty file always takes the record, so a single record larger than the limit is still
    // written instead of rotating again and again.
    if (m_file.size() > 0 && m_file.size() + record.size() > m_limits.maxFileBytes) {
        rotate();
        if (!openForAppend())
            return;
    }
    // Flushed at once: a line written is on disk even if the program is killed.
    if (m_file.write(record) != record.size() || !m_file.flush())
        m_file.close(); // opened again with the next line
}

QStringList OperationLogFile::filesOldestFirst() const
{
    QStringList files;
    for (int index = m_limits.keptFiles - 1; index >= 0; --index) {
        const QString name = numbered(index);
        if (QFileInfo::exists(name))
            files.append(name);
    }
    return files;
}

bool OperationLogFile::openForAppend()
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append);
}

void OperationLogFile::rotate()
{
    m_file.close();
    QFile::remove(numbered(m_limits.keptFiles - 1));
    for (int index = m_limits.keptFiles - 2; index >= 0; --index) {
        if (QFileInfo::exists(numbered(index)))
            QFile::rename(numbered(index), numbered(index + 1));
    }
}

QString OperationLogFile::numbered(int index) const
{
    return index == 0 ? m_path : m_path + QLatin1Char('.') + QString::number(index);
}
