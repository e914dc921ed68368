#pragma once

#include "home/logic/service_ports/PortCheckStatus.h"

#include <QTimer>
#include <QWidget>

#include <chrono>

class QLabel;
class QLineEdit;

// One port of the service ports screen: its label, the field, and the status
// line beneath. Every edit of the text restarts a one-shot wait; when it
// runs out, `checkDue` asks the screen to check the port. While the status
// says the port is in use, `recheckDue` asks for another check once a period.
// Checks are numbered so that only the latest one started may change the
// status shown.
class PortField : public QWidget
{
    Q_OBJECT
public:
    PortField(const QString &label, std::chrono::milliseconds checkDelay, std::chrono::milliseconds inUseRecheckPeriod,
              QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    QString text() const;
    void setText(const QString &text);

    // Restarts the wait before the next check.
    void scheduleCheck();
    bool isCheckScheduled() const { return m_checkTimer.isActive(); }

    // A check of the current text begins; earlier ones no longer count.
    int beginCheck() { return ++m_latestCheck; }
    bool isLatestCheck(int check) const { return check == m_latestCheck; }

    const PortCheckStatus &status() const { return m_status; }
    void showStatus(const PortCheckStatus &status);

    // Marks the field as the one that keeps the ports from being submitted,
    // until it is edited or its port is found usable.
    void markHoldingBack();
    bool isMarkedHoldingBack() const;

signals:
    void checkDue();
    void recheckDue();

private:
    void setMarked(bool marked);

    QLineEdit *m_edit;
    QLabel *m_statusLine;
    QTimer m_checkTimer;
    QTimer m_recheckTimer;
    PortCheckStatus m_status;
    int m_latestCheck = 0;
};
