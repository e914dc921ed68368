#pragma once

class QMainWindow;
class QWidget;

// The main window's fixed geometry and look, applied once at start: no system
// caption (the root shell draws its own), not full screen, maximised or
// minimised, 1200 x 700 and not resizable, dark background.
void applyMainWindowOptions(QMainWindow *window);

// Makes `window` visible, restores it when minimised, raises it and gives it
// the focus.
void bringWindowToFront(QWidget *window);
