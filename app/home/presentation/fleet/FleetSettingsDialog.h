#pragma once

#include "home/presentation/shell/ScreenContext.h"

#include <qcoro/qcorotask.h>

class QWidget;

// "Fleet settings": whether this panel reports to the site's MQTT broker,
// where the broker is, the site name, topic prefix and CA file, and the
// broker's user name and password. The line under the fields follows the
// connection as it happens, so a refused password shows there. "Save" stores
// and applies (the dialog stays open); "Close" or Escape closes. A stored
// password is never shown: the field stays empty and an empty field keeps it.
QCoro::Task<> showFleetSettingsDialog(QWidget *context, ScreenContext screen);
