#pragma once

#include "home/presentation/shell/ScreenContext.h"

#include <qcoro/qcorotask.h>

#include <QFrame>

class QLabel;
class QStackedLayout;
class Spinner;

// The badge that tells whether the external MQTT endpoint answers: green when
// reachable, red when not (or not configured, or before the first check),
// grey with a spinner while a check the operator asked for runs. It shows
// "Data service port: {port}". Monitoring runs while the badge exists; a click
// opens "Update DNS Configuration".
class DnsConnectionStatus : public QFrame
{
    Q_OBJECT
public:
    DnsConnectionStatus(ScreenContext context, QWidget *parent = nullptr);
    ~DnsConnectionStatus() override;

    // "checking", "reachable" or "unreachable": what is shown now.
    QString shownState() const;
    QString labelText() const;

    // Opens the dialog, as a click does.
    void openUpdateDialog();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> loadLabel();
    void render();
    void onUpdated();

    ScreenContext m_context;
    bool m_lastKnownResult = false;
    bool m_monitoring = false;
    QString m_port; // the stored uplink port; empty until one is loaded
    QStackedLayout *m_icons;
    Spinner *m_spinner;
    QLabel *m_icon;
    QLabel *m_text;
};
