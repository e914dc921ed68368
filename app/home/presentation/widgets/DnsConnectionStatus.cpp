/*
 * Builds the badge as a frame holding a stacked icon slot (spinner or wifi icon) and a text label,
 * and redraws all of it in render() from the cubit's current state plus the last loaded uplink
 * port. render runs once in the constructor, again on each stateChanged from the cubit, and after
 * loadLabel has loaded the stored port. The first show starts monitoring on the cubit and the
 * destructor stops it, with m_monitoring making sure a stop is only sent for a start that
 * happened. A click, or Enter, Return or Space, opens the update dialog, and its success path
 * reloads the port and asks the cubit for a new check.
 */
#include "home/presentation/widgets/DnsConnectionStatus.h"

#include "common/Console.h"
#include "home/logic/dns_connection/DnsConnectionCubit.h"
#include "home/presentation/ObjectNames.h"
#include "home/presentation/theme/Theme.h"
#include "home/presentation/widgets/DnsUpdateDialog.h"
#include "home/presentation/widgets/Spinner.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QStyle>

DnsConnectionStatus::DnsConnectionStatus(ScreenContext context, QWidget *parent)
    : QFrame(parent)
    , m_context(std::move(context))
    , m_icons(new QStackedLayout)
    , m_spinner(new Spinner(14, Theme::neutral, 2.0, this))
    , m_icon(new QLabel(this))
    , m_text(new QLabel(this))
{
    setObjectName(QLatin1String(ObjectNames::dnsConnectionStatus));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_icon->setFixedSize(14, 14);
    m_icons->addWidget(m_spinner);
    m_icons->addWidget(m_icon);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 12, 4);
    layout->setSpacing(6);
    layout->addLayout(m_icons);
    layout->addWidget(m_text);

    // The first render gives the badge a defined look before any state change arrives: with no
    // cubit it is red with the wifi_off icon and reads "not set" until a port loads.
    render();
    if (m_context.dnsConnectionCubit)
        connect(m_context.dnsConnectionCubit, &StateHolderBase::stateChanged, this, &DnsConnectionStatus::render);
    // Port loading is asynchronous, so the constructor returns before it finishes; the label fills
    // in when loadLabel calls render.
    loadLabel();
}

DnsConnectionStatus::~DnsConnectionStatus()
{
    // Stops only what this badge started, so a badge that was never shown sends no stop.
    if (m_monitoring && m_context.dnsConnectionCubit)
        m_context.dnsConnectionCubit->stopMonitoring();
}

void DnsConnectionStatus::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Monitoring starts once the badge is on screen and stops when it goes.
    if (!m_monitoring && m_context.dnsConnectionCubit) {
        m_monitoring = true;
        m_context.dnsConnectionCubit->startMonitoring();
    }
}

QCoro::Task<> DnsConnectionStatus::loadLabel()
{
    // The badge can be deleted while the load is awaited; the check right after the await returns
    // without touching any member in that case.
    const QPointer<DnsConnectionStatus> self(this);
    const DnsPortSettings stored = m_context.flows.dnsPortSettings();
    QCoro::Task<ResState<DnsPortConfigModel>> loading = stored.load();
    const ResState<DnsPortConfigModel> loaded = co_await std::move(loading);
    if (!self)
        co_return;
    // A failed load is only logged, and m_port keeps whatever it held, so a port already on screen
    // stays there.
    if (loaded.isFailed()) {
        Console::writeLine(QStringLiteral("❌ DnsConnectionStatus: Failed to load port numbers: ") +
                           (loaded.error() ? loaded.error()->message : QStringLiteral("unknown error")));
        co_return;
    }
    // Only the uplink port is shown. A config with no uplink leaves the label as it was, which is
    // "not set" on the first load.
    if (loaded.data() && loaded.data()->uplink) {
        m_port = QString::number(*loaded.data()->uplink);
        render();
    }
}

// Reads back the tone property that render stored instead of recomputing it, so it reports exactly
// what is drawn. Any tone other than neutral or success, including no tone set yet, reads as
// "unreachable".
QString DnsConnectionStatus::shownState() const
{
    return property("tone").toString() == QLatin1String("neutral")   ? QStringLiteral("checking")
           : property("tone").toString() == QLatin1String("success") ? QStringLiteral("reachable")
                                                                     : QStringLiteral("unreachable");
}

QString DnsConnectionStatus::labelText() const
{
    return m_text->text();
}

void DnsConnectionStatus::render()
{
    bool checkingOnRequest = false;
    bool reachable = false;
    // Folds the cubit's variant state into two flags. Checking with isLoading set (a check the
    // operator asked for) shows the spinner. Checking without it, and Error, keep the last checked
    // result so the badge does not flicker. Checked updates that result. Any other state shows
    // unreachable.
    if (DnsConnectionCubit *cubit = m_context.dnsConnectionCubit) {
        std::visit(
            [&](const auto &state) {
                using State = std::decay_t<decltype(state)>;
                if constexpr (std::is_same_v<State, DnsConnectionChecking>) {
                    checkingOnRequest = state.isLoading;
                    reachable = m_lastKnownResult;
                } else if constexpr (std::is_same_v<State, DnsConnectionChecked>) {
                    m_lastKnownResult = state.reachable;
                    reachable = state.reachable;
                } else if constexpr (std::is_same_v<State, DnsConnectionError>) {
                    reachable = m_lastKnownResult;
                } else {
                    reachable = false;
                }
            },
            cubit->state());
    }
    // The spinner takes precedence over reachability. For example, isLoading set after a reachable
    // check gives neutral, while an Error after a reachable check gives success.
    const QString tone = checkingOnRequest ? QStringLiteral("neutral")
                         : reachable       ? QStringLiteral("success")
                                           : QStringLiteral("failure");
    m_icons->setCurrentWidget(checkingOnRequest ? static_cast<QWidget *>(m_spinner) : m_icon);
    const QString icon = reachable ? QStringLiteral(":/ui/icons/wifi.svg") : QStringLiteral(":/ui/icons/wifi_off.svg");
    m_icon->setPixmap(QIcon(icon).pixmap(14, 14));
    // Nothing stored yet: say so, rather than repeat the label as its value.
    const QString port = m_port.isEmpty() ? QStringLiteral("not set") : m_port;
    m_text->setText(QStringLiteral("Data service port: ") + port);
    // The style sheet keys on the tone property. unpolish and polish on the frame and on the label
    // make Qt apply the rules again, which a property change alone does not do.
    setProperty("tone", tone);
    style()->unpolish(this);
    style()->polish(this);
    m_text->style()->unpolish(m_text);
    m_text->style()->polish(m_text);
    // The accessible name carries the port text and the description carries the shown state, so a
    // screen reader hears both.
    setAccessibleName(m_text->text());
    setAccessibleDescription(shownState());
}

void DnsConnectionStatus::openUpdateDialog()
{
    // The dialog's callback can run after the badge is gone; the captured QPointer turns it into a
    // no-op then.
    const QPointer<DnsConnectionStatus> self(this);
    DnsUpdateDialog::show(this, m_context.flows.dnsPortSettings(), [self] {
        if (self)
            self->onUpdated();
    });
}

void DnsConnectionStatus::onUpdated()
{
    Console::writeLine(QStringLiteral("DNS configuration updated successfully"));
    m_context.showSuccess(QStringLiteral("DNS configuration updated successfully"), std::chrono::seconds(2));
    loadLabel();
    // After a changed config the port is reloaded and a new check is requested, so the label and
    // the colour follow the new endpoint as their results arrive.
    if (m_context.dnsConnectionCubit)
        m_context.dnsConnectionCubit->checkConnections(true);
}

void DnsConnectionStatus::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // Any mouse button released over the badge opens the dialog, after the base handler has run.
    openUpdateDialog();
}

void DnsConnectionStatus::keyPressEvent(QKeyEvent *event)
{
    // The badge takes strong focus, so these keys activate it as a click does; all other keys go
    // to the frame's handler.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        openUpdateDialog();
        return;
    }
    QFrame::keyPressEvent(event);
}
