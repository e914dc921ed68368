#pragma once

class QWidget;

// The control a keyboard user starts on when a screen opens: its first input,
// or its main button. A screen names it in its constructor; the router gives
// it the focus once the screen is on display (a widget not yet in the window
// cannot keep the focus).
void setInitialFocus(QWidget *screen, QWidget *control);

// The control named for `screen`, or nullptr (none named, or gone).
QWidget *initialFocus(const QWidget *screen);
