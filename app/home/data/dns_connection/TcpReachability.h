#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

// Opens a TCP connection to `host`:`port` (the name is resolved first) and
// closes it at once, sending nothing. Completes when connected; fails with the
// socket's error text otherwise. No time limit of its own: the system's
// connect timeout applies.
QCoro::Task<> connectAndClose(QString host, int port);
