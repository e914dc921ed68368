#pragma once

#include "common/models/KepwareDevice.h"

#include <QByteArray>
#include <QList>

// Files at plant scale for the benchmarks.

// `count` devices in channels of 20: T000.01 ... T000.20, T001.01 ..., on
// ports from 20000 on.
QList<KepwareDevice> plantDevices(int count);

// A device sheet of `rows` rows under the heading row ("Device Name",
// "Port"), written by libxlsxwriter.
QByteArray plantDeviceSheet(int rows);
