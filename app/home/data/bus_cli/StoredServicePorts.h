#pragma once

#include "common/records/AppPortConfigModel.h"

#include <QMap>
#include <QString>

// The ports of the stored port configuration by the tool's service name
// (postgres, mosquitto, tamso-core); a port not stored is left out.
QMap<QString, int> storedServicePorts(const AppPortConfigModel &ports);
