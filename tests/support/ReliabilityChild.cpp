/*
 * Runs the reliability child program as a separate process for one test and reads its standard
 * output line by line, while its error output goes straight to the test's own. The destructor
 * kills a child that is still running, so a failed test does not leave it behind.
 */
#include "support/ReliabilityChild.h"

namespace test_support {

namespace {
constexpr int kWaitMs = 60'000;
}

ReliabilityChild::ReliabilityChild(const QStringList &arguments)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(TAMSO_RELIABILITY_CHILD), arguments);
}

ReliabilityChild::~ReliabilityChild()
{
    if (m_process.state() != QProcess::NotRunning)
        killHard();
}

bool ReliabilityChild::waitUntilReady()
{
    return firstLine() == QLatin1String("ready");
}

QString ReliabilityChild::firstLine()
{
    if (!m_process.waitForStarted(kWaitMs))
        return {};
    // A line only counts once its newline has arrived, so a partial line means waiting again. Each
    // wait may take up to a minute.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(kWaitMs))
            return {};
    }
    return QString::fromUtf8(m_process.readLine().trimmed());
}

void ReliabilityChild::killHard()
{
    m_process.kill(); // SIGKILL
    m_process.waitForFinished(kWaitMs);
}

// Lines already consumed by firstLine are no longer buffered, so they are not part of this answer.
QString ReliabilityChild::finish()
{
    m_process.waitForFinished(kWaitMs);
    return QString::fromUtf8(m_process.readAllStandardOutput()).trimmed();
}

} // namespace test_support
