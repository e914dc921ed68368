#pragma once

#include "home/presentation/shell/ScreenContext.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <chrono>

class FleetReportingLine;
class FleetTableModel;
class FleetWatch;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QStackedWidget;
class QTableView;
class QTimer;

// Route "/fleet": every panel reporting to the site's broker (or to every
// site), with its state, how long ago it said so, its services and versions;
// filtered by text and sorted by any column. It subscribes only while it is
// shown, on the reporter's connection; with reporting off it says so and
// offers the settings.
class FleetScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kAgeRefreshPeriod{30000};

    explicit FleetScreen(ScreenContext context, QWidget *parent = nullptr);
    ~FleetScreen() override;

    FleetTableModel *model() const { return m_model; }
    QSortFilterProxyModel *proxy() const { return m_proxy; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildTitleBar();
    QWidget *buildOffPage();
    void watch();
    void stopWatching();
    // The table while reporting is on, the explanation while it is off.
    void renderPage();
    void renderSummary();
    QCoro::Task<> openSettings();

    ScreenContext m_context;
    FleetTableModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    QPointer<FleetWatch> m_watch;
    QTimer *m_ageTimer = nullptr;

    QLineEdit *m_filter = nullptr;
    QCheckBox *m_allSites = nullptr;
    FleetReportingLine *m_status = nullptr;
    QLabel *m_summary = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_offPage = nullptr;
    QTableView *m_table = nullptr;
};
