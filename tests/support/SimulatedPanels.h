#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace test_support {

// The testbed's simulated panels (tamso_fleet_panels) as a real process that
// reports to a broker, for the life of the object. The constructor returns
// once every panel's state is at the broker, or the process gave up.
class SimulatedPanels
{
public:
    // `arguments` as testbed/README.md gives them; `password` reaches the
    // process through its environment, never its command line.
    explicit SimulatedPanels(const QStringList &arguments, const QString &password = QString());
    ~SimulatedPanels();
    SimulatedPanels(const SimulatedPanels &) = delete;
    SimulatedPanels &operator=(const SimulatedPanels &) = delete;

    bool isReady() const { return m_ready; }
    // What the process said when it was not ready in time.
    const QString &failure() const { return m_failure; }
    // Ends the process with SIGKILL, as a crash or a power cut would.
    void kill();

private:
    QProcess m_process;
    bool m_ready = false;
    QString m_failure;
};

} // namespace test_support
