/*
 * Keeps a second instance from running by holding a lock file in the Documents folder, which is
 * created only if it does not already exist. isFirstInstance builds the path, removes a lock older
 * than the stale age, then tries an exclusive create. When that succeeds it starts the keep-alive
 * timer, whose touchLock refreshes the file's modification time. cleanup stops the timer and
 * deletes the recorded file. The age rule and the lock's timestamp use the injectable clock, while
 * touchLock stamps the system's current UTC time.
 */
#include "common/SingleInstanceManager.h"

#include "common/AppException.h"
#include "common/AppLogger.h"
#include "common/DocumentsFile.h"
#include "common/LocalTimestamp.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

std::runtime_error fileFailure(const QString &what, const QFile &file)
{
    // Appends the file's own error text after a colon, so the thrown message names both the action
    // and the reason.
    return std::runtime_error((what + QStringLiteral(": ") + file.errorString()).toStdString());
}

// Whole seconds from the file's last modification to `now`, fractions dropped.
qint64 lockAgeSeconds(const QString &path, std::chrono::system_clock::time_point now)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    // An invalid time, for example when the file vanished after the existence check, becomes an
    // error rather than an age.
    if (!modified.isValid())
        throw std::runtime_error("Cannot read the modification time of " + path.toStdString());
    const qint64 nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // Integer division truncates, so a file modified 29.9 s before now gives 29, which the default
    // 30 s limit still treats as live. A clock behind the file's time gives a negative age, which
    // never counts as stale.
    return (nowMs - modified.toMSecsSinceEpoch()) / 1000;
}

// Creates the file only if it does not exist yet and writes `content` into it.
bool createExclusively(const QString &path, const QString &content)
{
    QFile lock(path);
    // NewOnly makes the open fail when the file exists, so of two processes racing here only one
    // creates it.
    if (!lock.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const QByteArray bytes = content.toUtf8();
    // A short write or a failed flush also answers false, the same as finding an existing lock.
    return lock.write(bytes) == bytes.size() && lock.flush();
}

} // namespace

SingleInstanceManager::SingleInstanceManager(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    // For example, a stale age of 30 gives 10 s, so the default 10 s period stays. A stale age of
    // 12 gives 4 s, and the timer then fires every 4 s.
    const std::chrono::milliseconds withinTheStaleAge = std::chrono::seconds(m_options.staleAgeSeconds) / 3;
    m_keepAlive.setInterval(std::min(m_options.keepAlivePeriod, withinTheStaleAge));
    // Only isFirstInstance starts the timer, and only after this process created the lock.
    connect(&m_keepAlive, &QTimer::timeout, this, &SingleInstanceManager::touchLock);
}

std::chrono::system_clock::time_point SingleInstanceManager::now() const
{
    // An empty std::function tests false, so without an injected clock the system clock is used.
    return m_options.clock ? m_options.clock() : std::chrono::system_clock::now();
}

QCoro::Task<bool> SingleInstanceManager::isFirstInstance()
{
    // Everything is decided first; the log lines follow, so nothing of this
    // object is touched once the coroutine has been suspended.
    AppLogger *logger = m_options.logger; // program-wide
    QStringList lines;
    bool first = false;
    try {
        if (!m_options.knownFolders)
            throw std::runtime_error("The platform services are not installed");
        const QString path = documentsFilePath(*m_options.knownFolders, QString::fromLatin1(kLockFileName));
        // Recorded before any file work, so cleanup and touchLock have the path even when a later
        // step throws.
        m_lockPath = path;
        if (QFileInfo::exists(path)) {
            const qint64 age = lockAgeSeconds(path, now());
            // The comparison is strict: an age equal to staleAgeSeconds still counts as live.
            if (age > m_options.staleAgeSeconds) {
                QFile stale(path);
                if (!stale.remove())
                    throw fileFailure(QStringLiteral("Cannot remove ") + path, stale);
                lines << QStringLiteral("Removed stale lock file (age: %1s)").arg(age);
            }
        }
        const QString timestamp = localTimestamp(now());
        // The lock's content is the creation time as localTimestamp formats it; nothing in this
        // file reads it back.
        first = createExclusively(path, timestamp);
        if (first) {
            lines << QStringLiteral("First instance detected - lock file created at ") + timestamp;
            m_keepAlive.start();
        } else {
            lines << QStringLiteral("Another instance is already running");
        }
    } catch (const std::exception &error) {
        lines << QStringLiteral("Error checking single instance: ") + exceptionText(error);
        // Any error makes this process behave as a second instance.
        first = false;
    }
    for (const QString &line : std::as_const(lines)) {
        if (logger)
            co_await logger->log(line);
    }
    co_return first;
}

QCoro::Task<> SingleInstanceManager::cleanup()
{
    m_keepAlive.stop();
    // Nothing to remove when isFirstInstance never built a path.
    if (!m_lockPath)
        co_return;
    QString line;
    try {
        QFile lock(*m_lockPath);
        if (lock.exists()) {
            if (!lock.remove())
                throw fileFailure(QStringLiteral("Cannot remove ") + *m_lockPath, lock);
            line = QStringLiteral("Lock file cleaned up");
        }
    } catch (const std::exception &error) {
        line = QStringLiteral("Error cleaning up lock file: ") + exceptionText(error);
    }
    AppLogger *logger = m_options.logger; // program-wide
    if (logger && !line.isEmpty())
        co_await logger->log(line);
}

void SingleInstanceManager::touchLock()
{
    if (!m_lockPath)
        return;
    // Only the modification time changes; a lock someone removed stays removed.
    QFile lock(*m_lockPath);
    // ExistingOnly keeps the open from recreating a deleted lock. The file must be open for
    // setFileTime to change its time.
    if (lock.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        lock.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
}
