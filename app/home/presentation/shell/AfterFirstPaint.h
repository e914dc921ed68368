#pragma once

#include <QObject>

#include <chrono>
#include <functional>

class QWidget;

// Runs `work` on the event loop once `window` has painted its first frame, so
// that what start-up does next never keeps the operator from seeing the
// window. A window that paints nothing within `limit` (hidden, minimised,
// not mapped by the window system) does not hold start-up back: `work` runs
// then anyway. `work` runs once, and not at all when `context` goes first.
void runAfterFirstPaint(QWidget *window, QObject *context, std::function<void()> work,
                        std::chrono::milliseconds limit);
