#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

// What the service ports flow asks and tells the operator, through its screen.
class ServicePortsQuestions
{
public:
    virtual ~ServicePortsQuestions() = default;

    // Whether to stop the services that still run with the old ports.
    virtual QCoro::Task<bool> askToStopServices() = 0;

    // The fields show these ports from now on (the flow fills them in the
    // order it reads them, so a dialog shows over what was read before it).
    virtual void showPorts(int databasePort, int dataPort) = 0;
    // Says why public.toml cannot be used ("Invalid configuration"); ends
    // when the operator has closed the message.
    virtual QCoro::Task<> tellUnusableConfiguration(QString userMessage) = 0;

    // False once the operator has left the screen: the flow then stops at its
    // next step, with nothing more to show.
    virtual bool isStillAsking() const = 0;
};
