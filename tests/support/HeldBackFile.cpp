/*
 * Makes a named pipe and a thread that waits until release() is called, or sixty seconds pass,
 * then writes the content into the pipe. The write cannot begin until some reader opens the pipe.
 * The destructor releases the writer and, if no reader ever came, opens the pipe itself and drains
 * it, so the thread can finish and be joined.
 */
#include "support/HeldBackFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

namespace test_support {

HeldBackFile::HeldBackFile(QString path, QByteArray content)
    : m_path(std::move(path))
    , m_content(std::move(content))
{
    // mkfifo fails when the path already exists; then no thread is started and isMade() stays
    // false.
    m_made = ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
    if (m_made)
        m_writer = std::thread([this] { writeWhenReleased(); });
}

HeldBackFile::~HeldBackFile()
{
    release();
    // Only the thread is checked here, since it exists exactly when the pipe was made.
    if (!m_writer.joinable())
        return;
    // A writer no reader came for is let through, and what it writes drained.
    const int drain = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK);
    char discarded[4096];
    // A non-blocking read gives 0 or -1 while the writer has not yet written or has closed, so the
    // loop yields until m_written says the writer is done.
    while (!m_written) {
        if (drain < 0 || ::read(drain, discarded, sizeof discarded) <= 0)
            std::this_thread::yield();
    }
    m_writer.join();
    if (drain >= 0)
        ::close(drain);
}

void HeldBackFile::release()
{
    const std::lock_guard lock(m_mutex);
    m_released = true;
    m_wake.notify_all();
}

void HeldBackFile::writeWhenReleased()
{
    {
        std::unique_lock lock(m_mutex);
        const std::chrono::seconds longWhile(60);
        // wait_for with a predicate returns the predicate's value, so false means the sixty
        // seconds ran out before release().
        m_timedOut = !m_wake.wait_for(lock, longWhile, [this] { return m_released; });
    }
    QFile pipe(m_path);
    if (pipe.open(QIODevice::WriteOnly))
        pipe.write(m_content);
    pipe.close();
    // Set only after close, so the destructor's drain stops once the pipe is finished with.
    m_written = true;
}

} // namespace test_support
