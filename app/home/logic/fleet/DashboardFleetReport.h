#pragma once

#include "bindings/AppBindings.h"

#include <qcoro/qcorotask.h>

#include <QMap>
#include <QString>

// Hands the statuses the dashboard's poll has just read to the fleet
// reporter, with the ports of the stored configuration and the tool and core
// versions of the records. Does nothing while reporting is off.
QCoro::Task<> reportDashboardStatuses(AppBindings bindings, QMap<QString, QString> statuses);
