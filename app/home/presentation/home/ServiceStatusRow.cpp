/*
 * Shows one service as a coloured dot, a label and a status word. setStatus stores the word, puts
 * it in the text, picks the dot colour through serviceDotColor and rebuilds the accessible name.
 * dotColor reads the colour back from the dot itself.
 */
#include "home/presentation/home/ServiceStatusRow.h"

#include "home/logic/bus_cli/DashboardStatusState.h"
#include "home/presentation/home/HomeObjectNames.h"
#include "home/presentation/home/StatusDot.h"
#include "home/presentation/theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
constexpr int kDotDiameter = 14;
} // namespace

QColor serviceDotColor(const QString &status)
{
    // serviceRunStateOf sorts the word into three cases. The break from Other falls to the neutral
    // grey after the switch, which also covers any value outside the enumeration.
    switch (serviceRunStateOf(status)) {
    case ServiceRunState::Running:
        return Theme::success;
    case ServiceRunState::Stopped:
        return Theme::failure;
    case ServiceRunState::Other:
        break;
    }
    return Theme::neutral;
}

ServiceStatusRow::ServiceStatusRow(const QString &service, const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_dot(new StatusDot(kDotDiameter, this))
    , m_statusText(new QLabel(this))
{
    // The object name joins a shared prefix and the service key, so each row on the dashboard can
    // be found by its service.
    setObjectName(QLatin1String(HomeObjectNames::serviceRowPrefix) + service);
    m_dot->setObjectName(QLatin1String(HomeObjectNames::serviceDot));

    auto *name = new QLabel(label, this);
    name->setObjectName(QLatin1String(HomeObjectNames::serviceLabel));
    m_statusText->setObjectName(QLatin1String(HomeObjectNames::serviceStatus));
    m_statusText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(12);
    layout->addWidget(m_dot, 0, Qt::AlignVCenter);
    layout->addWidget(name, 1);
    layout->addWidget(m_statusText);
}

void ServiceStatusRow::setStatus(const QString &status)
{
    m_status = status;
    m_statusText->setText(status);
    m_dot->setColor(serviceDotColor(status));
    // The row is read out as one: "Database: running".
    setAccessibleName(QStringLiteral("%1: %2").arg(m_label, status));
}

QColor ServiceStatusRow::dotColor() const
{
    return m_dot->color();
}
