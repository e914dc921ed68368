/*
 * Applies the main window's fixed frameless geometry and background palette once, and brings a
 * window forward on demand.
 */
#include "home/presentation/shell/MainWindowSetup.h"

#include <QColor>
#include <QMainWindow>
#include <QPalette>

namespace {
constexpr int kWindowWidth = 1200;
constexpr int kWindowHeight = 700;
constexpr QRgb kBackground = 0xFF34383E;
} // namespace

void applyMainWindowOptions(QMainWindow *window)
{
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    // Only the full-screen, maximised and minimised bits are cleared; any other window state bits
    // are kept.
    window->setWindowState(window->windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    window->setFixedSize(kWindowWidth, kWindowHeight);

    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(kBackground));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

void bringWindowToFront(QWidget *window)
{
    // A minimised window is un-minimised first, so that show() brings it back as a normal window
    // before it is raised and given the focus.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}
