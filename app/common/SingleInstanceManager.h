#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class AppLogger;

namespace platform {
class KnownFolders;
}

// Refuses a second instance per user through the lock file `tamso_dozi.lock` in
// the Documents folder. The owner keeps its lock live by touching the file's
// modification time periodically, so only a lock left by an instance that
// ended without clean-up grows older than the stale age (30 seconds unless the
// settings say otherwise) and is then taken over.
class SingleInstanceManager : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    static constexpr qint64 kDefaultStaleAgeSeconds = 30;

    struct Options
    {
        // Where the Documents folder comes from. Not owned; without it no
        // lock path can be built.
        platform::KnownFolders *knownFolders = nullptr;
        // Where the lock's log lines go. Not owned.
        AppLogger *logger = nullptr;
        // "Now" for the age rule and the lock's content; null means the system clock.
        Clock clock;
        // How often the owner touches its lock at most; a third of the stale
        // age when that is shorter, so a live lock never looks stale.
        std::chrono::milliseconds keepAlivePeriod{std::chrono::seconds(10)};
        // A lock older than this many whole seconds is stale.
        qint64 staleAgeSeconds = kDefaultStaleAgeSeconds;
    };

    // The program has one, built by its start-up, used by start-up and by the
    // exits that release the lock.
    explicit SingleInstanceManager(Options options, QObject *parent = nullptr);

    // True when this process now owns the lock file.
    QCoro::Task<bool> isFirstInstance();
    // Stops the keep-alive and deletes the recorded lock file if it exists.
    QCoro::Task<> cleanup();

    // Set by isFirstInstance() once the path is built.
    const std::optional<QString> &lockFilePath() const { return m_lockPath; }
    bool isKeepingLockAlive() const { return m_keepAlive.isActive(); }
    std::chrono::milliseconds keepAlivePeriod() const { return m_keepAlive.intervalAsDuration(); }

    static constexpr const char *kLockFileName = "tamso_dozi.lock";

private:
    std::chrono::system_clock::time_point now() const;
    void touchLock();

    Options m_options;
    QTimer m_keepAlive;
    std::optional<QString> m_lockPath;
};
