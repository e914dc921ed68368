#include "module_entry.h"

#include <QMainWindow>
#include <QTimer>

void tamsoAppStart(QMainWindow *window)
{
    // Start-up runs on the event loop so the host is already in exec() when it
    // decides anything, including a refused second instance.
    QTimer::singleShot(0, window, [window] { window->show(); });
}
