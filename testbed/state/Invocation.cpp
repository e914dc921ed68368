/*
 * Connects each simulator program to the state folder named by TAMSO_SIM_STATE. The constructor
 * records the call and takes a matching fault rule under the state lock. main then calls
 * applyFault and, unless that yields an outcome, runs the command through withState, which locks
 * again, reads the state, runs the command and saves. finish prints the result. Without a state
 * path no files are touched and commands work on default state.
 */
#include "state/Invocation.h"

#include <QThread>

#include <cstdio>

namespace testbed {

namespace {

const QString kLockFailure = QStringLiteral("simulator state is locked by another process\n");

void print(std::FILE *stream, const QString &text)
{
    if (text.isEmpty())
        return;
    // Empty text prints nothing. Text is converted to the local 8-bit encoding and flushed per
    // stream.
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

std::optional<QString> statePathFromEnvironment()
{
    const QString path = qEnvironmentVariable("TAMSO_SIM_STATE");
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

Invocation::Invocation(std::optional<QString> statePath, QString program, QStringList args)
    : m_call{std::move(program), std::move(args)}
{
    if (!statePath)
        return;
    m_files.emplace(*statePath);
    const auto lock = m_files->lock();
    m_files->appendCall(m_call);
    m_fault = m_files->takeFault(m_call);
}

std::optional<Outcome> Invocation::applyFault() const
{
    if (!m_fault)
        return std::nullopt;
    if (m_fault->delayMs > 0)
        QThread::msleep(static_cast<unsigned long>(m_fault->delayMs));
    if (!m_fault->overridesCommand())
        return std::nullopt;
    return Outcome{m_fault->exitCode.value_or(0), m_fault->standardOutput.value_or(QString()),
                   m_fault->standardError.value_or(QString())};
}

Outcome Invocation::withState(const std::function<Outcome(SimulatorState &)> &command) const
{
    if (!m_files) {
        SimulatorState state = SimulatorState::defaults();
        return command(state);
    }
    const auto lock = m_files->lock();
    if (!lock)
        return Outcome::failure(1, kLockFailure);
    SimulatorState state = m_files->readState();
    Outcome outcome = command(state);
    // A failed command leaves the state file untouched, while a failed save turns even a success
    // into exit 1.
    if (outcome.exitCode == 0 && !m_files->writeState(state))
        return Outcome::failure(1, QStringLiteral("cannot write the simulator state %1\n").arg(m_files->statePath()));
    return outcome;
}

int Invocation::finish(const Outcome &outcome)
{
    print(stdout, outcome.standardOutput);
    print(stderr, outcome.standardError);
    return outcome.exitCode;
}

} // namespace testbed
