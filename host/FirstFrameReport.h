#pragma once

class QWidget;

// With TAMSO_REPORT_FIRST_FRAME=1 in the environment, prints one line
// "first-frame-ns: {monotonic clock in ns}" on standard output once `window`
// has painted its first frame, so start-up can be timed from outside. Does
// nothing otherwise.
void reportFirstFrameWhenAsked(QWidget *window);
