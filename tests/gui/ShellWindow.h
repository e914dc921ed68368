#pragma once

#include "home/presentation/shell/RootShell.h"

#include <QMainWindow>

#include <memory>

namespace gui_test {

// The root shell in a shown 1200 × 700 main window, as the host builds it,
// but with no tray icon unless asked (the offscreen platform shows none; its
// menu still works). The caller calls `start()` on it.
inline RootShell *showShellInWindow(RootShell::Services services, std::unique_ptr<QMainWindow> &window,
                                    bool withTrayIcon = false)
{
    services.withTrayIcon = withTrayIcon;
    window = std::make_unique<QMainWindow>();
    auto *shell = new RootShell(services);
    window->setCentralWidget(shell);
    window->resize(1200, 700);
    window->show();
    return shell;
}

} // namespace gui_test
