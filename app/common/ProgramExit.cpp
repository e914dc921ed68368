/*
 * Ends the application's event loop so that exec returns the given code.
 */
#include "common/ProgramExit.h"

#include <QCoreApplication>

void EventLoopProgramExit::exit(int code)
{
    QCoreApplication::exit(code);
}
