#pragma once

#include "home/presentation/shell/RootShell.h"

#include <QMainWindow>

#include <memory>

namespace gui_test {

// The root shell in a shown 1200 × 700 main window, as the host builds it,
// but with no tray icon. The caller calls `start()` on it.
inline RootShell *showShellInWindow(RootShell::Services services, std::unique_ptr<QMainWindow> &window)
{
    services.withTrayIcon = false;
    window = std::make_unique<QMainWindow>();
    auto *shell = new RootShell(services);
    window->setCentralWidget(shell);
    window->resize(1200, 700);
    window->show();
    return shell;
}

} // namespace gui_test
