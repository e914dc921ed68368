#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace test_support {

// A named pipe at `path` whose `content` is written only once the test calls
// release(): a program reading it waits until then, so a test can look at
// what the program does while it reads. When the test never releases it,
// the content follows after a long while, so that a reader on the test's own
// thread cannot hang the test for ever (releasedByTest() then says so).
class HeldBackFile
{
public:
    HeldBackFile(QString path, QByteArray content);
    ~HeldBackFile();
    HeldBackFile(const HeldBackFile &) = delete;
    HeldBackFile &operator=(const HeldBackFile &) = delete;

    bool isMade() const { return m_made; }
    void release();
    bool releasedByTest() const { return !m_timedOut; }

private:
    void writeWhenReleased();

    QString m_path;
    QByteArray m_content;
    bool m_made = false;
    std::thread m_writer;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
    std::atomic<bool> m_timedOut = false;
    std::atomic<bool> m_written = false;
};

} // namespace test_support
