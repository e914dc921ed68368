#pragma once

#include <QProcess>

namespace test_support {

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
