/*
 * Paints a fixed-size, antialiased circle filled with the colour last set; setColor repaints only
 * when the colour actually changes.
 */
#include "home/presentation/home/StatusDot.h"

#include <QPainter>

StatusDot::StatusDot(int diameter, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
{
    setFixedSize(diameter, diameter);
}

void StatusDot::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize StatusDot::sizeHint() const
{
    return QSize(m_diameter, m_diameter);
}

void StatusDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    // A one-pixel inset on each side keeps the smoothed edge inside the widget, so a 14-pixel dot
    // draws a 12-pixel circle.
    painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
}
