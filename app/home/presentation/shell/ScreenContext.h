#pragma once

#include "home/logic/bus_cli/ServiceChangeGuard.h"
#include "home/logic/shell/ScreenFlows.h"

#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

class AppDialog;
class BusCliCubit;
class ConnectivityCubit;
class DnsConnectionCubit;
class FileChooser;
class NoticeBar;
class Router;
class TamsoCoreCubit;
class TamsoCubit;

// What a screen is given by the root shell: the makers of its flows, the five
// state holders the shell owns, and the shell's services (navigation,
// notices, dialogs, file choosers). Nothing here is owned by the screen;
// everything outlives every screen. Tests build one with only what the
// screen under test uses.
struct ScreenContext
{
    ScreenFlows flows;

    TamsoCubit *tamsoCubit = nullptr;
    BusCliCubit *busCliCubit = nullptr;
    ConnectivityCubit *connectivityCubit = nullptr;
    TamsoCoreCubit *tamsoCoreCubit = nullptr;
    DnsConnectionCubit *dnsConnectionCubit = nullptr;
    // Keeps flows that start, stop or reconfigure the services apart.
    ServiceChangeGuard *serviceChanges = nullptr;

    Router *router = nullptr;
    NoticeBar *noticeBar = nullptr;
    const AppDialog *appDialog = nullptr;
    FileChooser *fileChooser = nullptr;
    // A desktop notification (from the notification-area icon); empty where
    // there is none. Clicking it opens the dashboard.
    std::function<void(const QString &title, const QString &message)> notifyOnDesktop;

    // Switches the content area to `route` (see Router::navigate).
    void navigate(const QString &route, const QVariantMap &arguments = {}) const;
    // A green, red or orange notice at the bottom of the window.
    void showSuccess(const QString &text, std::chrono::milliseconds duration = std::chrono::milliseconds(4000)) const;
    void showFailure(const QString &text, std::chrono::milliseconds duration = std::chrono::milliseconds(4000)) const;
    void showWarning(const QString &text, std::chrono::milliseconds duration = std::chrono::milliseconds(4000)) const;
    // Claims the one flow that changes the services. While another flow holds
    // it, tells the operator why nothing happens and yields nothing.
    std::optional<ServiceChangeGuard::Pass> beginServiceChange() const;
};
