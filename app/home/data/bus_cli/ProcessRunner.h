#pragma once

#include "common/AppException.h"
#include "common/TurnQueue.h"
#include "home/data/bus_cli/CommandLine.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <chrono>
#include <optional>

struct ProcessResult
{
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
};

// A waited-for run that did not end with exit code 0, or that could not start.
class ProcessRunFailure : public AppException
{
public:
    ProcessRunFailure(QString description, std::optional<ProcessResult> result);

    // "{command line}, exitCode {code}, workingDirectory: {dir}" or
    // "{command line}, error: {system error}, workingDirectory: {dir}".
    const QString &description() const { return m_description; }
    // Outputs and exit code; empty when the program could not be started.
    const std::optional<ProcessResult> &result() const { return m_result; }
    // The description inside the runner's failure marker:
    // "ShellException({description})".
    QString text() const override;

private:
    QString m_description;
    std::optional<ProcessResult> m_result;
};

// The runner of waited-for commands. Runs are served one at a time, in the
// order they were requested; the program has one (built by the composition
// root), so its commands never overlap. A run has no time limit unless its
// caller gives one. Each command and its outputs are echoed to the console.
class ProcessRunner
{
public:
    ProcessRunner() = default;

    // Runs `command` once every earlier request has ended, in the program's
    // current directory and environment, without a command interpreter.
    // Yields the result on exit code 0; throws ProcessRunFailure otherwise.
    // With a `limit`, the wait for the turn and the run together last at most
    // that long: a command still running then is ended, and the run fails with
    // "{command line}, error: no answer within {limit} ms, workingDirectory: {dir}".
    QCoro::Task<ProcessResult> run(CommandLine command, std::optional<std::chrono::milliseconds> limit = std::nullopt);

    ProcessRunner(const ProcessRunner &) = delete;
    ProcessRunner &operator=(const ProcessRunner &) = delete;

private:
    TurnQueue m_queue;
};
