#pragma once

#include "common/InstanceActivation.h"
#include "common/StartupRegistration.h"

#include <qcoro/qcorotask.h>

#include <QObject>

#include <chrono>
#include <optional>

class ApiService;
class AppLogger;
class SingleInstanceManager;

// The program's start-up up to the point where the window is shown: the
// state-change observer, the application log, the version source, the
// single-instance guard and the run-at-logon registration. Showing the window
// is the caller's, as this library has no widgets.
class ApplicationStartup : public QObject
{
    Q_OBJECT
public:
    // Not owned; all must outlive this object.
    ApplicationStartup(AppLogger &logger, SingleInstanceManager &instanceManager, ApiService &apiService,
                       StartupRegistration registration, QObject *parent = nullptr);

    // True when this is the first instance and start-up goes on. False when
    // another instance runs: it has been asked to bring its window to the
    // front, and the caller ends the program with exit code 0.
    QCoro::Task<bool> run();

    // How long a refused start waits for the running instance to answer.
    void setActivationTimeout(std::chrono::milliseconds timeout) { m_activationTimeout = timeout; }

signals:
    // A later start asked this instance to bring its window to the front.
    void activationRequested();

private:
    static QCoro::Task<> bringRunningInstanceToFront(AppLogger *logger, std::optional<QString> lockPath,
                                                     std::chrono::milliseconds timeout);
    void listenForActivation();

    AppLogger &m_logger;
    SingleInstanceManager &m_instanceManager;
    ApiService &m_apiService;
    StartupRegistration m_registration;
    ActivationListener m_activationListener;
    std::chrono::milliseconds m_activationTimeout{std::chrono::seconds(2)};
};
