/*
 * Styles the fleet table's cells. The state column and the service columns get a coloured dot as
 * their icon, and other cells that differ from the majority are drawn bold in the warning colour.
 * Each dot is painted once per colour and kept in m_dots, keyed by its RGBA value.
 */
#include "home/presentation/fleet/FleetItemDelegate.h"

#include "home/logic/fleet/FleetTableModel.h"
#include "home/presentation/home/ServiceStatusRow.h"
#include "home/presentation/theme/Theme.h"

#include <QPainter>
#include <QPixmap>

namespace {
constexpr int kDotDiameter = 12;
} // namespace

void FleetItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const int column = index.column();
    if (column == FleetTableModel::StateColumn) {
        option->icon = dot(index.data(FleetTableModel::OnlineRole).toBool() ? Theme::success : Theme::failure);
        option->features |= QStyleOptionViewItem::HasDecoration;
    } else if (column >= FleetTableModel::DatabaseColumn && column <= FleetTableModel::CoreServiceColumn) {
        option->icon = dot(serviceDotColor(index.data(FleetTableModel::ServiceStatusRole).toString()));
        option->features |= QStyleOptionViewItem::HasDecoration;
    } else if (index.data(FleetTableModel::DiffersFromMajorityRole).toBool()) {
        option->palette.setColor(QPalette::Text, Theme::warning);
        option->palette.setColor(QPalette::HighlightedText, Theme::warning);
        option->font.setBold(true);
    }
    // Set for every cell, including those without a dot.
    option->decorationSize = QSize(kDotDiameter, kDotDiameter);
}

QIcon FleetItemDelegate::dot(const QColor &color) const
{
    const auto cached = m_dots.constFind(color.rgba());
    if (cached != m_dots.constEnd())
        return cached.value();
    // Drawn at twice the size with a pixel ratio of 2, so the 12-pixel dot stays sharp on
    // high-density screens.
    QPixmap pixmap(kDotDiameter * 2, kDotDiameter * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // A one-pixel margin on each side keeps the antialiased edge inside the square: a 10-pixel
    // circle within 12 pixels.
    painter.drawEllipse(QRectF(1, 1, kDotDiameter - 2, kDotDiameter - 2));
    painter.end();
    const QIcon icon(pixmap);
    m_dots.insert(color.rgba(), icon);
    return icon;
}
