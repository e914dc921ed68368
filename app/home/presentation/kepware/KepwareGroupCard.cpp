/*
 * Builds a collapsible frame for one device group: a push-button header with the group name, a
 * device-count badge and a chevron, above a body that holds one KepwareDeviceCard per device. A
 * header click flips m_expanded through setExpanded and then emits expandedChanged, so the owner
 * can remember the state. showExpansion is the one place that turns m_expanded into body
 * visibility, the chevron icon, a style property and the accessible description, and it builds the
 * device cards on the first opening only. Device card signals are forwarded unchanged.
 * setSelectedDevice updates the cards that already exist and stores the id for cards built later.
 */
#include "home/presentation/kepware/KepwareGroupCard.h"

#include "home/presentation/kepware/KepwareDeviceCard.h"
#include "home/presentation/kepware/KepwareDevicesObjectNames.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Names = KepwareDevicesObjectNames;

KepwareGroupCard::KepwareGroupCard(KepwareDeviceGroup group, bool expanded, std::optional<QString> selectedDeviceId,
                                   QWidget *parent)
    : QFrame(parent)
    , m_group(std::move(group))
    , m_expanded(expanded)
    , m_selectedDeviceId(std::move(selectedDeviceId))
    , m_header(new QPushButton(this))
    , m_chevron(new QLabel(m_header))
    , m_body(new QWidget(this))
    , m_bodyLayout(new QVBoxLayout(m_body))
{
    setObjectName(QLatin1String(Names::groupCard));
    setProperty("groupName", m_group.name);
    // Lets a style sheet background be painted on this QFrame subclass.
    setAttribute(Qt::WA_StyledBackground);

    // The labels ignore the mouse, so a press anywhere on the header presses it.
    m_header->setObjectName(QLatin1String(Names::groupHeader));
    m_header->setCursor(Qt::PointingHandCursor);
    const qsizetype count = m_group.devices.size();
    // Gives names such as "Pumps, 1 device" or "Pumps, 3 devices": the singular is used only when
    // the count is exactly one, so zero reads "0 devices".
    m_header->setAccessibleName(
        QStringLiteral("%1, %2 %3").arg(m_group.name).arg(count).arg(count == 1 ? QStringLiteral("device") : QStringLiteral("devices")));
    auto *name = new QLabel(m_group.name, m_header);
    name->setObjectName(QLatin1String(Names::groupName));
    auto *badge = new QLabel(QString::number(count), m_header);
    badge->setObjectName(QLatin1String(Names::groupBadge));
    badge->setAlignment(Qt::AlignCenter);
    m_chevron->setObjectName(QLatin1String(Names::groupChevron));
    m_chevron->setFixedSize(20, 20);
    auto *headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(16, 10, 14, 10);
    headerLayout->setSpacing(10);
    headerLayout->addWidget(name);
    headerLayout->addWidget(badge);
    headerLayout->addStretch();
    headerLayout->addWidget(m_chevron);
    // Takes the minimum height from the layout's hint, so a squeezed card never shrinks the header
    // below its labels.
    m_header->setMinimumHeight(headerLayout->sizeHint().height());
    // Toggles first and emits second, so listeners receive the new state; setExpanded itself never
    // emits, so changes made from code stay silent.
    connect(m_header, &QPushButton::clicked, this, [this] {
        setExpanded(!m_expanded);
        emit expandedChanged(m_group.name, m_expanded);
    });

    m_bodyLayout->setContentsMargins(14, 0, 14, 14);
    m_bodyLayout->setSpacing(8);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_body);

    // Applies the state passed in; a card constructed expanded builds its device cards here.
    showExpansion();
}

void KepwareGroupCard::setExpanded(bool expanded)
{
    m_expanded = expanded;
    showExpansion();
}

void KepwareGroupCard::showExpansion()
{
    // m_cardsBuilt stops a second build, so closing and reopening keeps the same cards.
    if (m_expanded && !m_cardsBuilt)
        buildDeviceCards();
    m_body->setVisible(m_expanded);
    m_header->setProperty("expanded", m_expanded);
    m_chevron->setPixmap(QIcon(m_expanded ? QStringLiteral(":/ui/icons/kepware_chevron_down.svg")
                                          : QStringLiteral(":/ui/icons/kepware_chevron_right.svg"))
                             .pixmap(20, 20));
    m_header->setAccessibleDescription(m_expanded ? QStringLiteral("open") : QStringLiteral("closed"));
}

void KepwareGroupCard::buildDeviceCards()
{
    // Set before the loop, so an empty group also counts as built even though no card is made.
    m_cardsBuilt = true;
    for (const KepwareDevice &device : std::as_const(m_group.devices)) {
        // Compares an optional with a device id: an empty optional matches no card.
        auto *card = new KepwareDeviceCard(device, m_selectedDeviceId == device.deviceId, m_body);
        connect(card, &KepwareDeviceCard::selectRequested, this, &KepwareGroupCard::selectRequested);
        connect(card, &KepwareDeviceCard::editRequested, this, &KepwareGroupCard::editRequested);
        connect(card, &KepwareDeviceCard::deleteRequested, this, &KepwareGroupCard::deleteRequested);
        m_bodyLayout->addWidget(card);
    }
}

void KepwareGroupCard::setSelectedDevice(const std::optional<QString> &deviceId)
{
    m_selectedDeviceId = deviceId;
    // Only cards already built are touched; a group never opened picks the id up from
    // m_selectedDeviceId when it builds.
    for (KepwareDeviceCard *card : deviceCards())
        card->setSelected(deviceId == card->device().deviceId);
}

QList<KepwareDeviceCard *> KepwareGroupCard::deviceCards() const
{
    // Direct children only, so widgets nested inside a device card are not returned as cards.
    return m_body->findChildren<KepwareDeviceCard *>(QString(), Qt::FindDirectChildrenOnly);
}
