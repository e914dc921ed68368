#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class OperationLogFile;

// The program-wide list of operation log lines shown by the log panel. Lines
// are stored as given (most end in "\n"), a URL's password masked, each with the time it
// arrived beside it. Only the newest `capacity` lines stay in memory; with a
// file attached every line is also written there as it arrives, so nothing
// is lost to the bound or on exit. Nothing here reaches the application log.
class AppLog : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultCapacity = 10000;

    explicit AppLog(QObject *parent = nullptr);
    ~AppLog() override;

    void append(const QString &line);
    // The newest lines, oldest first, and when each arrived.
    const QStringList &logs() const { return m_logs; }
    const QList<QDateTime> &arrivals() const { return m_arrivals; }

    // At least 1; the oldest lines beyond it are let go at once.
    void setCapacity(int lines);
    int capacity() const { return m_capacity; }

    // Every line appended from now on is also written to `file`.
    void attachFile(std::unique_ptr<OperationLogFile> file);
    // Nothing when no file is attached.
    const OperationLogFile *file() const { return m_file.get(); }

signals:
    void lineAppended(const QString &line);

private:
    void dropBeyondCapacity();

    QStringList m_logs;
    QList<QDateTime> m_arrivals;
    int m_capacity = kDefaultCapacity;
    std::unique_ptr<OperationLogFile> m_file;
};
