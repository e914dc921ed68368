#pragma once

#include "home/presentation/shell/ScreenContext.h"

#include <qcoro/qcorotask.h>

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <chrono>

class DashboardServiceRuns;
class DashboardStatusPoll;
class QPushButton;
class ServiceStatusRow;
class Spinner;

// Route "/home": the status of the three stack services, polled while status
// polling is not paused, a button that starts them and one that stops them,
// and shortcuts to the DNS and service port screens. Start failures are
// reported in a dialog that offers a retry, one such dialog at a time.
class HomeScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kStatusPollPeriod{15000};

    explicit HomeScreen(ScreenContext context, std::chrono::milliseconds statusPollPeriod = kStatusPollPeriod,
                        QWidget *parent = nullptr);

private:
    QCoro::Task<> confirmAndStopServices();
    // The service ports can be changed only while the database and the data
    // service are stopped: offers to stop them first.
    QCoro::Task<> openServicePorts();
    QCoro::Task<> showStartErrorDialog(QString message);
    void onBusCliStateChanged();
    void render();
    // Where the focus goes when the start or stop button it was on turns off
    // and on again.
    void keepFocusOnTheScreen(QWidget *focusedBefore);

    ScreenContext m_context;
    DashboardStatusPoll *m_poll = nullptr;
    DashboardServiceRuns *m_runs = nullptr;
    bool m_errorDialogOpen = false;

    QMap<QString, ServiceStatusRow *> m_rows;
    QWidget *m_rowsPanel = nullptr;
    Spinner *m_loadingSpinner = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_stopButton = nullptr;
    QPointer<QPushButton> m_focusAfterRun;
};
