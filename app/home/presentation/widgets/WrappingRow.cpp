/*
 * Places the controls by hand, line by line, with arrange as the single computation.
 * heightForWidth calls it without applying anything. Resizing, or showing or hiding a watched
 * control, calls it with apply.
 */
#include "home/presentation/widgets/WrappingRow.h"

#include <QEvent>

#include <algorithm>

WrappingRow::WrappingRow(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappingRow::addControl(QWidget *control)
{
    control->setParent(this);
    // A control shown or hidden later (an undo button) changes the lines.
    control->installEventFilter(this);
    m_controls.append(control);
    updateGeometry();
}

QSize WrappingRow::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QWidget *control : m_controls) {
        if (control->isHidden())
            continue;
        // The preferred size puts every visible control on one line, kSpacing apart.
        width += (width > 0 ? kSpacing : 0) + control->sizeHint().width();
        height = std::max(height, control->sizeHint().height());
    }
    return {width, height};
}

QSize WrappingRow::minimumSizeHint() const
{
    int width = 0;
    for (const QWidget *control : m_controls) {
        if (!control->isHidden())
            width = std::max(width, control->sizeHint().width());
    }
    // The narrowest useful width is the widest single control, which at worst means one control
    // per line.
    return {width, heightForWidth(width)};
}

int WrappingRow::heightForWidth(int width) const
{
    return arrange(width, false);
}

void WrappingRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(width(), true);
}

bool WrappingRow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        updateGeometry();
        // Both visibility changes of a control also reach this row, so its lines are rebuilt and
        // the parent layout asks for a fresh height.
        arrange(width(), true);
    }
    return QWidget::eventFilter(watched, event);
}

int WrappingRow::arrange(int width, bool apply) const
{
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    for (QWidget *control : m_controls) {
        if (control->isHidden())
            continue;
        const QSize size = control->sizeHint();
        // A new line starts only when the control would overflow a non-empty line, so an over-wide
        // control still gets a line of its own. For example, at width 200, controls of 120 and 90
        // give 130 + 90 = 220 > 200, so the second control goes to y = first height + 10.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += lineHeight + kSpacing;
            lineHeight = 0;
        }
        if (apply)
            control->setGeometry(x, y, std::min(size.width(), std::max(width, 1)), size.height());
        x += size.width() + kSpacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    return y + lineHeight;
}
