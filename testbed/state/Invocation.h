#pragma once

#include "state/SimulatorState.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace testbed {

// What a simulated command ends with.
struct Outcome
{
    int exitCode = 0;
    QString standardOutput;
    QString standardError;

    static Outcome success(QString output) { return {0, std::move(output), {}}; }
    static Outcome failure(int code, QString error) { return {code, {}, std::move(error)}; }
};

// One run of a simulator program: records the call, applies a matching fault
// rule and gives the command locked access to the state.
class Invocation
{
public:
    // Without a state path nothing is recorded and no fault applies.
    Invocation(std::optional<QString> statePath, QString program, QStringList args);

    const QStringList &args() const { return m_call.args; }
    bool hasState() const { return m_files.has_value(); }
    const std::optional<FaultRule> &fault() const { return m_fault; }

    // Waits out the fault's delay; yields the fault's outcome when it replaces
    // the command.
    std::optional<Outcome> applyFault() const;

    // Runs `command` on the state with the lock held and saves the state when
    // the command succeeded.
    Outcome withState(const std::function<Outcome(SimulatorState &)> &command) const;

    // Prints the outcome and yields its exit code.
    static int finish(const Outcome &outcome);

private:
    RecordedCall m_call;
    std::optional<SimulatorFiles> m_files;
    std::optional<FaultRule> m_fault;
};

// The state path from TAMSO_SIM_STATE, or nothing when it is not set.
std::optional<QString> statePathFromEnvironment();

} // namespace testbed
