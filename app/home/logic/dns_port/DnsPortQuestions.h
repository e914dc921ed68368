#pragma once

#include <qcoro/qcorotask.h>

// What the DNS entry's flow asks the operator, answered by its screen.
class DnsPortQuestions
{
public:
    virtual ~DnsPortQuestions() = default;

    // Whether to stop the running core service now, so that the new address
    // takes effect.
    virtual QCoro::Task<bool> askToStopCore() = 0;

    // False once the operator has left the screen: the flow then stops at its
    // next step, with nothing more to show.
    virtual bool isStillAsking() const = 0;
};
