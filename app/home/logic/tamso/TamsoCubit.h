#pragma once

#include "bindings/AppBindings.h"
#include "common/StateHolder.h"
#include "home/data/bus_cli/BusCliRepo.h"
#include "home/logic/tamso/TamsoState.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class BusCliCubit;

// Pauses and the error dialog of the application state holder.
struct TamsoCubitOptions
{
    // The pause between removing the stack and deleting its folder.
    std::chrono::milliseconds uninstallPause{1000};
    // How long the update notice shows before the program hands over to
    // the tool's update dispatcher and ends.
    std::chrono::milliseconds handOverPause{300};
    // Shows the error dialog over the current screen and completes when
    // it is closed (message, title, path). Unset: nothing is shown.
    std::function<QCoro::Task<>(QString message, QString title, QString path)> showErrorDialog;
};

// The application state holder: loads or creates the stored records at start,
// signs the operator in to the control panel with the local account, signs
// out, runs the update check of the tool, the core service and this program,
// and runs the uninstall of the whole stack. Every operation publishes
// ShowLoading first and then its result.
class TamsoCubit : public StateHolder<TamsoState>
{
    Q_OBJECT
public:
    using Options = TamsoCubitOptions;

    explicit TamsoCubit(AppBindings bindings, Options options = {}, QObject *parent = nullptr);

    // initApp, then the local sign-in with the configured account.
    QCoro::Task<> init();
    QCoro::Task<> initApp();
    QCoro::Task<> login(QString userName, QString password);
    QCoro::Task<> logout();
    QCoro::Task<> checkUpdate();
    // Publishes UninstallCliDone on `busCliCubit` once the records are reset.
    QCoro::Task<> uninstallTamsoCli(BusCliCubit *busCliCubit);
    // Ends the holder: the core client's cached token and token time go, so
    // the next core call reads the stored token again.
    void close();

private:
    // Clears the store, then puts the default user, CLI and core records into
    // AppInfor and stores them, in this order.
    static QCoro::Task<> resetRecordsToDefaults(AppBindings bindings, BusCliRepo repo);

    AppBindings m_bindings;
    Options m_options;
    BusCliRepo m_repo;
};
