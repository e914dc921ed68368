#pragma once

#include "GuiTestSupport.h"
#include "ShellWindow.h"
#include "bindings/AppBindings.h"
#include "common/AppLog.h"
#include "common/AppSettings.h"
#include "common/ConnectivityService.h"
#include "common/SecureStorage.h"
#include "common/models/AppInfor.h"
#include "home/data/bus_cli/ProcessRunner.h"
#include "home/presentation/dialogs/AppDialog.h"
#include "home/presentation/dialogs/FileChooser.h"
#include "home/presentation/shell/RootShell.h"
#include "support/FakeNetworkLink.h"
#include "support/MemorySecretStore.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTemporaryDir>

#include <memory>

namespace gui_test {

// A root shell in a main window over in-memory program objects: a store in
// memory, an empty log, settings from an empty INI file, an internet check
// that always answers "connected" without any lookup. The application holder
// is not started, so the content stays where the test navigates.
class ShellTestFixture : public ::testing::Test
{
protected:
    ShellTestFixture()
        : settings(settingsDir.filePath(QStringLiteral("settings.ini")))
        , connectivity(&link, QStringLiteral("probe.invalid"), [](QString) -> QCoro::Task<bool> { co_return true; })
    {
        bindings.appLog = &appLog;
        bindings.secureStorage = &storage;
        bindings.appInfor = &appInfor;
        bindings.settings = &settings;
        bindings.processRunner = &processRunner;
    }

    // Builds and shows the shell; `exitProgram` records the window instead of
    // ending the test program.
    // Whether the shell builds its tray icon and menu (off in most tests).
    bool withTrayIcon = false;

    void createShell()
    {
        RootShell::Services services;
        services.flows = ScreenFlows(bindings);
        services.connectivity = &connectivity;
        services.appDialog = &appDialog;
        services.fileChooser = &fileChooser;
        services.startApplication = false;
        services.exitProgram = [this](QWidget *) { ++exitRequests; };
        shell = showShellInWindow(services, window, withTrayIcon);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        shell->start();
    }

    void TearDown() override
    {
        window.reset();
        gui_test::drainEvents();
    }

    // First, so it goes last: what the test built may still wait on it.
    ProcessRunner processRunner;
    QTemporaryDir settingsDir;
    test_support::MemorySecretStore secretStore;
    SecureStorage storage{secretStore};
    AppLog appLog;
    AppInfor appInfor;
    AppSettings settings;
    test_support::FakeNetworkLink link;
    ConnectivityService connectivity;
    AppDialog appDialog;
    FileChooser fileChooser;
    AppBindings bindings;

    std::unique_ptr<QMainWindow> window;
    RootShell *shell = nullptr;
    int exitRequests = 0;
};

} // namespace gui_test
