#pragma once

#include <qcoro/qcorotask.h>

class AppLogger;

namespace platform {
class ProcessInfo;
class RunAtLogon;
} // namespace platform

// Registers the running executable to start at logon, only with administrator
// rights. A cheap value over two program-wide platform facilities and the
// application log.
class StartupRegistration
{
public:
    // Not owned; all must outlive every call.
    StartupRegistration(platform::RunAtLogon *runAtLogon, platform::ProcessInfo *processInfo, AppLogger &logger);

    bool isRunningAsAdmin() const;
    // True when a non-empty registration exists, whatever it points at.
    bool isAppInStartup() const;
    // True when the running executable was registered.
    QCoro::Task<bool> enableStartup() const;
    // The start-up step: with administrator rights, registers unless already
    // registered; logs what it found or did.
    QCoro::Task<> registerAtLogon() const;

private:
    platform::RunAtLogon *m_runAtLogon;
    platform::ProcessInfo *m_processInfo;
    AppLogger *m_logger;
};
