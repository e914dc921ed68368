#pragma once

#include "home/logic/dns_connection/DnsPortSettings.h"

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

// "Update DNS Configuration": the stored external endpoint (DNS host, internet
// uplink port, downlink port) in three fields. "Save" stores them when the DNS
// is not empty and both ports are whole numbers from 1 to 65535 (otherwise it
// does nothing and the dialog stays), closes the dialog and, when the store
// took them, runs `onUpdated`. The values are not passed to the tool.
namespace DnsUpdateDialog {

// Completes when the dialog has closed.
QCoro::Task<> show(QWidget *context, DnsPortSettings stored, std::function<void()> onUpdated);

// The port rule of the dialog's fields: a whole number from 1 to 65535.
bool isValidPortText(const QString &text);

} // namespace DnsUpdateDialog
