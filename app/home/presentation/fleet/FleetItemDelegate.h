#pragma once

#include <QHash>
#include <QIcon>
#include <QStyledItemDelegate>

// Draws the fleet table as the dashboard draws its services: a dot in the
// dashboard's colour beside each service status and each online or offline
// state, and versions that differ from the majority in the warning colour.
class FleetItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QIcon dot(const QColor &color) const;

    mutable QHash<QRgb, QIcon> m_dots;
};
