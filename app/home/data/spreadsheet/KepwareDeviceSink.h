#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

// Where a spreadsheet import creates devices and changes their ports: the
// core service, through its state holder. Each call finishes before the
// import reads the next row; a call yields true when the core service did
// what was asked, and false (or an exception) when it refused.
class KepwareDeviceSink
{
public:
    virtual ~KepwareDeviceSink() = default;

    virtual QCoro::Task<bool> createKepwareDevice(QString deviceId, int port) = 0;
    virtual QCoro::Task<bool> updateKepwareDevicePort(QString deviceId, int port) = 0;
};
