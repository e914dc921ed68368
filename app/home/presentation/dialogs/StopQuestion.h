#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

class QWidget;

// A question whether to stop services now, with "Cancel" and "Stop". Yields
// true only for "Stop"; closing the dialog in any other way answers no.
// "Cancel" is the default button, so Enter alone never stops anything.
QCoro::Task<bool> askToStop(QWidget *context, QString objectName, QString title, QString text);
