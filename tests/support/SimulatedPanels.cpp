/*
 * Starts the simulated panels process and blocks until it prints "ready", the process ends, or 30
 * seconds pass. The password goes only into the child's environment. Failure text is kept for the
 * test to show.
 */
#include "support/SimulatedPanels.h"

#include "support/ProcessEnd.h"

#include <QProcessEnvironment>
#include <QTest>

namespace test_support {

namespace {
constexpr int kReadyTimeoutMs = 30000;
} // namespace

SimulatedPanels::SimulatedPanels(const QStringList &arguments, const QString &password)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!password.isEmpty())
        environment.insert(QStringLiteral("TAMSO_FLEET_PASSWORD"), password);
    m_process.setProcessEnvironment(environment);
    // If the test program dies, the panels process receives SIGKILL instead of running on.
    endWithTestProgram(m_process, SIGKILL);
    m_process.start(QStringLiteral(TAMSO_TESTBED_BIN_DIR "/tamso_fleet_panels"), arguments);
    QByteArray output;
    // The wait also ends when the process exits early, so a crash at startup does not use up the
    // whole timeout.
    m_ready = QTest::qWaitFor(
        [&] {
            output += m_process.readAllStandardOutput();
            return output.contains("ready\n") || m_process.state() == QProcess::NotRunning;
        },
        kReadyTimeoutMs);
    // The wait also succeeds when the process exits, so "ready" must be checked again.
    m_ready = m_ready && output.contains("ready\n");
    if (!m_ready)
        m_failure = QString::fromUtf8(output + m_process.readAllStandardError());
}

SimulatedPanels::~SimulatedPanels()
{
    endProcess(m_process);
}

void SimulatedPanels::kill()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

} // namespace test_support
