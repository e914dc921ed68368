/*
 * Draws a three-quarter arc that turns on a timer. The timer runs only between showEvent and
 * hideEvent; each tick advances the angle and asks for a repaint.
 */
#include "home/presentation/widgets/Spinner.h"

#include <QPainter>

Spinner::Spinner(int diameter, QColor colour, qreal strokeWidth, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_colour(colour)
    , m_strokeWidth(strokeWidth)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // 12 degrees per 40 ms tick, so a full turn takes 30 ticks (1.2 s); the modulo keeps the
        // angle within 0..359.
        m_angle = (m_angle + 12) % 360;
        update();
    });
}

QSize Spinner::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_colour, m_strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Half the pen width plus one pixel keeps the round-capped stroke inside the widget; a width
    // of 3 gives an inset of 2.5.
    const qreal inset = m_strokeWidth / 2 + 1;
    const QRectF arc = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt measures arcs in sixteenths of a degree, counter-clockwise.
    painter.drawArc(arc, -m_angle * 16, 270 * 16);
}

void Spinner::showEvent(QShowEvent *event)
{
    m_timer.start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}
