/*
 * Shows the connectivity state holder's state as one of three stacked 20 × 20 layers: a spinner, a
 * connected icon or a disconnected icon. render runs once in the constructor and again on every
 * stateChanged. It picks the layer, then sets the accessible name and tool tip from shownState,
 * which reads back the visible layer.
 */
#include "home/presentation/widgets/ConnectivityIndicator.h"

#include "home/logic/connectivity/ConnectivityCubit.h"
#include "home/presentation/ObjectNames.h"
#include "home/presentation/widgets/Spinner.h"

#include <QIcon>
#include <QLabel>
#include <QStackedLayout>

namespace {

// The icon is rendered at 20 × 20, and the label is fixed to that size, so each layer fills the
// indicator exactly.
QLabel *iconLabel(const QString &resource, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(QIcon(resource).pixmap(20, 20));
    label->setFixedSize(20, 20);
    return label;
}

} // namespace

ConnectivityIndicator::ConnectivityIndicator(ConnectivityCubit *cubit, QWidget *parent)
    : QWidget(parent)
    , m_cubit(cubit)
    , m_layers(new QStackedLayout(this))
    , m_spinner(new Spinner(20, Qt::white, 1.5, this))
    , m_connected(iconLabel(QStringLiteral(":/ui/icons/wifi.svg"), this))
    , m_disconnected(iconLabel(QStringLiteral(":/ui/icons/wifi_off.svg"), this))
{
    setObjectName(QLatin1String(ObjectNames::connectivityIndicator));
    setFixedSize(20, 20);
    m_layers->addWidget(m_spinner);
    m_layers->addWidget(m_connected);
    m_layers->addWidget(m_disconnected);
    render();
    connect(cubit, &StateHolderBase::stateChanged, this, &ConnectivityIndicator::render);
}

QString ConnectivityIndicator::shownState() const
{
    if (m_layers->currentWidget() == m_spinner)
        return QStringLiteral("checking");
    // Any layer other than the spinner or the connected icon reads as disconnected.
    return m_layers->currentWidget() == m_connected ? QStringLiteral("connected") : QStringLiteral("disconnected");
}

// Any state other than checking, initial or disconnected shows the connected icon.
void ConnectivityIndicator::render()
{
    // Before the first check ends nothing is known: the spinner, never a
    // green icon that no check has earned.
    if (m_cubit->is<ConnectivityChecking>() || m_cubit->is<ConnectivityInitial>())
        m_layers->setCurrentWidget(m_spinner);
    else if (m_cubit->is<ConnectivityDisconnected>())
        m_layers->setCurrentWidget(m_disconnected);
    else
        m_layers->setCurrentWidget(m_connected);
    // Both texts follow the visible layer. For example, a disconnected state gives "Internet:
    // disconnected" as the accessible name and the tool tip.
    const QString shown = shownState();
    setAccessibleName(QStringLiteral("Internet: ") + shown);
    setToolTip(QStringLiteral("Internet: ") + shown);
}
