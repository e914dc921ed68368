#pragma once

#include <QProcess>

#ifdef __linux__
#include <csignal>
#include <sys/prctl.h>
#endif

namespace test_support {

// A test program that crashes must not leave its helpers running: each gets
// `signal` (SIGTERM, SIGKILL) when the test program ends. Call before start().
inline void endWithTestProgram(QProcess &process, [[maybe_unused]] int signal)
{
#ifdef __linux__
    process.setChildProcessModifier([signal] { ::prctl(PR_SET_PDEATHSIG, signal); });
#endif
}

// Ends a helper process a test started: asks first, then kills.
inline void endProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace test_support
