#pragma once

#include "common/models/KepwareDevice.h"

#include <QFrame>

// One device in an opened group: its icon, id, order number and port, with
// "Edit port" and "Delete device" at the right. A press anywhere else on the
// card (or Space on it) asks for it to be selected; the selected card has a
// border twice as thick.
class KepwareDeviceCard : public QFrame
{
    Q_OBJECT
public:
    KepwareDeviceCard(KepwareDevice device, bool selected, QWidget *parent = nullptr);

    const KepwareDevice &device() const { return m_device; }
    bool isSelected() const;
    void setSelected(bool selected);

signals:
    void selectRequested(const KepwareDevice &device);
    void editRequested(const KepwareDevice &device);
    void deleteRequested(const KepwareDevice &device);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    KepwareDevice m_device;
};
