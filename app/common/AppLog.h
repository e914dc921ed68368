#pragma once

#include <QObject>
#include <QStringList>

// The program-wide, append-only list of operation log lines shown by the log
// panel. Lines are stored exactly as given (most end in "\n"); nothing here
// reaches the log file.
class AppLog : public QObject
{
    Q_OBJECT
public:
    explicit AppLog(QObject *parent = nullptr);

    void append(const QString &line);
    const QStringList &logs() const { return m_logs; }

signals:
    void lineAppended(const QString &line);

private:
    QStringList m_logs;
};
