#pragma once

#include "home/logic/bus_cli/BusCliState.h"
#include "home/presentation/shell/ScreenContext.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

class QLabel;
class QProgressBar;
class Spinner;

// Route "/installation_prepare": makes the tool ready in the installation
// folder already stored, without asking anything, shows the progress and
// moves on in the installation wizard like the installation folder screen.
// The work starts once per screen instance, right after the screen is shown.
class InstallationPrepareScreen : public QWidget
{
    Q_OBJECT
public:
    explicit InstallationPrepareScreen(ScreenContext context, QWidget *parent = nullptr);

private:
    QCoro::Task<> start();
    void render(const BusCliState &state);
    void onBusCliStateChanged();
    QCoro::Task<> showNonEmptyFolderDialog();

    ScreenContext m_context;
    QLabel *m_statusText = nullptr;
    QProgressBar *m_bar = nullptr;
    Spinner *m_spinner = nullptr;
    bool m_started = false;
};
