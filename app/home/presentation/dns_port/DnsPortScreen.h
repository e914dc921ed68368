#pragma once

#include "home/logic/dns_port/DnsPortFlow.h"
#include "home/logic/dns_port/DnsPortQuestions.h"
#include "home/presentation/shell/ScreenContext.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <optional>

class BusyButton;
class QLineEdit;

// "/dns_port": the external DNS address of the core service and the external
// data port. "Tiếp tục" checks both, stores them, writes them into the core
// service's configuration, offers to stop the core service so the change
// takes effect, and switches to "/home"; the address and port the core service
// already holds change nothing. While the screen is shown, a failed
// core-service sign-in opens the login dialog.
class DnsPortScreen : public QWidget, private DnsPortQuestions
{
    Q_OBJECT
public:
    explicit DnsPortScreen(ScreenContext context, QWidget *parent = nullptr);

    // The configuration loaded on opening, replaced by each one stored here.
    const std::optional<DnsPortConfigModel> &currentConfiguration() const { return m_flow->currentConfiguration(); }

private:
    QCoro::Task<> loadSavedConfiguration();
    QCoro::Task<> proceed();
    void reactToCoreState();
    QCoro::Task<> askForLogin();

    void showValidationError(const QString &message);
    void setBusy(bool busy);
    // Busy while "Tiếp tục" runs or the core service is signing in.
    void updateProceedButton();
    void log(const QString &line) const;

    QCoro::Task<bool> askToStopCore() override;
    bool isStillAsking() const override;

    ScreenContext m_context;
    QLineEdit *m_dns;
    QLineEdit *m_port;
    BusyButton *m_proceed;
    bool m_busy = false;
    bool m_loginDialogOpen = false;
    DnsPortFlow *m_flow = nullptr;
};
