#pragma once

#include <QProcess>
#include <QStringList>

namespace test_support {

// tests/child/ReliabilityChild.cpp, started with `arguments`.
class ReliabilityChild
{
public:
    explicit ReliabilityChild(const QStringList &arguments);
    ~ReliabilityChild();
    ReliabilityChild(const ReliabilityChild &) = delete;
    ReliabilityChild &operator=(const ReliabilityChild &) = delete;

    // Waits until the child has printed "ready" (its work has begun).
    bool waitUntilReady();
    // Waits for the child's first line and answers it, trimmed; "" when none came.
    QString firstLine();
    qint64 processId() const { return m_process.processId(); }
    // SIGKILL, then waits for the end.
    void killHard();
    // Waits for the end and answers what the child printed, trimmed.
    QString finish();

private:
    QProcess m_process;
};

} // namespace test_support
