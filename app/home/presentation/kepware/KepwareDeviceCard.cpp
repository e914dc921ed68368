/*
 * Builds a focusable card for one device and turns clicks and keys on it into requests sent by
 * signals; the card never changes the device itself. The edit and delete buttons emit their
 * request with the stored device. A left press, or Space, Return or Enter on the card, emits
 * selectRequested. Selection is kept in a dynamic "selected" property that the style sheet reads,
 * so setSelected re-polishes the card to apply it.
 */
#include "home/presentation/kepware/KepwareDeviceCard.h"

#include "home/presentation/kepware/KepwareDevicesObjectNames.h"
#include "home/presentation/widgets/ElidedLabel.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace Names = KepwareDevicesObjectNames;

namespace {

// A flat tool button that shows only an icon, so its name serves as both tooltip and accessible
// name.
QToolButton *iconButton(QWidget *parent, const char *objectName, const QString &icon, const QString &name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    return button;
}

QLabel *label(QWidget *parent, const char *objectName, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(objectName));
    return label;
}

} // namespace

KepwareDeviceCard::KepwareDeviceCard(KepwareDevice device, bool selected, QWidget *parent)
    : QFrame(parent)
    , m_device(std::move(device))
{
    setObjectName(QLatin1String(Names::deviceCard));
    setProperty("deviceId", m_device.deviceId);
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_device.deviceId);
    setToolTip(m_device.deviceId);
    // Order and port go into the accessible description, since the accessible name holds only the
    // id.
    setAccessibleDescription(QStringLiteral("Order: %1, Port: %2").arg(m_device.orderNumber).arg(m_device.port));

    auto *icon = new QLabel(this);
    icon->setObjectName(QLatin1String(Names::deviceIcon));
    icon->setPixmap(QIcon(QStringLiteral(":/ui/icons/kepware_device.svg")).pixmap(28, 28));
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);

    auto *details = new QHBoxLayout;
    details->setSpacing(16);
    details->addWidget(label(this, Names::deviceOrder, QStringLiteral("Order: %1").arg(m_device.orderNumber)));
    details->addWidget(label(this, Names::devicePort, QStringLiteral("Port: %1").arg(m_device.port)));
    details->addStretch();

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    // A long id would widen every card and push the buttons out of sight:
    // it is shortened in the middle, whole in the tooltip and the card's
    // accessible name.
    auto *id = new ElidedLabel(m_device.deviceId, this);
    id->setObjectName(QLatin1String(Names::deviceId));
    text->addWidget(id);
    text->addLayout(details);

    QToolButton *edit = iconButton(this, Names::editPortButton, QStringLiteral(":/ui/icons/edit.svg"),
                                   QStringLiteral("Edit port"));
    QToolButton *remove = iconButton(this, Names::deleteButton, QStringLiteral(":/ui/icons/delete.svg"),
                                     QStringLiteral("Delete device"));
    connect(edit, &QToolButton::clicked, this, [this] { emit editRequested(m_device); });
    connect(remove, &QToolButton::clicked, this, [this] { emit deleteRequested(m_device); });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 8, 8);
    layout->setSpacing(12);
    layout->addWidget(icon);
    layout->addLayout(text, 1);
    layout->addWidget(edit);
    layout->addWidget(remove);

    setSelected(selected);
}

bool KepwareDeviceCard::isSelected() const
{
    return property("selected").toBool();
}

void KepwareDeviceCard::setSelected(bool selected)
{
    // On the first call the property does not exist yet, so even false is stored and polished.
    // Later calls with the current value return at once.
    if (property("selected").isValid() && isSelected() == selected)
        return;
    setProperty("selected", selected);
    // Style sheet property selectors are evaluated at polish time, so unpolish and polish make the
    // new value take effect.
    style()->unpolish(this);
    style()->polish(this);
}

void KepwareDeviceCard::mousePressEvent(QMouseEvent *event)
{
    // Only the left button selects; other buttons go to QFrame. Presses on the edit and delete
    // buttons are taken by those buttons and do not reach this handler.
    if (event->button() == Qt::LeftButton) {
        emit selectRequested(m_device);
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void KepwareDeviceCard::keyPressEvent(QKeyEvent *event)
{
    // Keys other than these three pass to QFrame for its default handling.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit selectRequested(m_device);
        return;
    }
    QFrame::keyPressEvent(event);
}
