#pragma once

#include <qcoro/qcorotask.h>

// What the service ports flow asks the operator, answered by its screen.
class ServicePortsQuestions
{
public:
    virtual ~ServicePortsQuestions() = default;

    // Whether to stop the services that still run with the old ports.
    virtual QCoro::Task<bool> askToStopServices() = 0;

    // False once the operator has left the screen: the flow then stops at its
    // next step, with nothing more to show.
    virtual bool isStillAsking() const = 0;
};
