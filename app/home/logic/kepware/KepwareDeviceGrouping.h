#pragma once

#include "common/models/KepwareDevice.h"

#include <QList>
#include <QString>

// The devices of one group as the Kepware devices screen lists them.
struct KepwareDeviceGroup
{
    QString name;
    QList<KepwareDevice> devices; // in list order
};

// Devices whose id does not fit the device id pattern, listed last.
inline const QString otherKepwareDevicesGroup = QStringLiteral("Others");

// Groups devices by the part of their id before the dot, when the id fits the
// device id pattern ("T000.07" is in group T000); every other device is in
// "Others", which also takes ids such as "Others.01". Groups come in order of
// character codes, "Others" last. Within a group, devices are ordered by
// position (the id's two digits when they are 1 to 20, otherwise after all
// of those), then by id. The service's order number plays no part.
QList<KepwareDeviceGroup> groupKepwareDevices(const QList<KepwareDevice> &devices);
