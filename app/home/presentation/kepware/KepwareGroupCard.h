#pragma once

#include "home/logic/kepware/KepwareDeviceGrouping.h"

#include <QFrame>

#include <optional>

class KepwareDeviceCard;
class QLabel;
class QPushButton;
class QVBoxLayout;

// One group of devices: its name and a badge with the number of devices, on a
// header that opens and closes the group. Opened, it lists one card per
// device, in group order; the cards are made when the group first opens, so
// a long closed list costs little.
class KepwareGroupCard : public QFrame
{
    Q_OBJECT
public:
    KepwareGroupCard(KepwareDeviceGroup group, bool expanded, std::optional<QString> selectedDeviceId,
                     QWidget *parent = nullptr);

    const QString &groupName() const { return m_group.name; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // Marks the card of `deviceId` selected and every other one not.
    void setSelectedDevice(const std::optional<QString> &deviceId);
    QList<KepwareDeviceCard *> deviceCards() const;

signals:
    void expandedChanged(const QString &groupName, bool expanded);
    void selectRequested(const KepwareDevice &device);
    void editRequested(const KepwareDevice &device);
    void deleteRequested(const KepwareDevice &device);

private:
    void buildDeviceCards();
    void showExpansion();

    KepwareDeviceGroup m_group;
    bool m_expanded;
    std::optional<QString> m_selectedDeviceId;
    QPushButton *m_header;
    QLabel *m_chevron;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    bool m_cardsBuilt = false;
};
