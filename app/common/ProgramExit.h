#pragma once

// Ends this program with an exit code, for the hand-over to the tool's update
// dispatcher, which replaces and restarts the program. Tests install one that
// only records the request.
class ProgramExit
{
public:
    virtual ~ProgramExit() = default;
    virtual void exit(int code) = 0;
};

// The real one: leaves the event loop with `code`, so the host returns it.
class EventLoopProgramExit : public ProgramExit
{
public:
    void exit(int code) override;
};
