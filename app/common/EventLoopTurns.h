#pragma once

#include <qcoro/qcorotask.h>

#include <QElapsedTimer>

// Lets a long run of work on the window's thread, made of many small steps
// that need not wait for anything, give the event loop a turn every few
// milliseconds, so the window keeps painting and answering meanwhile.
class EventLoopTurns
{
public:
    EventLoopTurns();

    // Returns at once, or after one pass of the event loop when the work has
    // held the thread for the turn's length since the last turn.
    QCoro::Task<> giveTurnIfDue();

private:
    QElapsedTimer m_sinceTurn;
};
