#include "home/presentation/widgets/Cover.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

Cover::Cover(QWidget *covered, QColor shade)
    : QWidget(covered)
    , m_shade(shade)
{
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    covered->installEventFilter(this);
    setGeometry(covered->rect());
    hide();
}

void Cover::setShade(QColor shade)
{
    m_shade = shade;
    update();
}

void Cover::showCover()
{
    setGeometry(parentWidget()->rect());
    setSiblingsEnabled(false);
    raise();
    show();
    setFocus(Qt::OtherFocusReason);
}

void Cover::hideCover()
{
    hide();
    setSiblingsEnabled(true);
}

bool Cover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void Cover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_shade);
}

void Cover::mousePressEvent(QMouseEvent *event)
{
    // Presses on content land on the content's own widgets, not here.
    event->accept();
    emit shadePressed();
}

void Cover::setSiblingsEnabled(bool enabled)
{
    if (!enabled) {
        for (QObject *child : parentWidget()->children()) {
            auto *sibling = qobject_cast<QWidget *>(child);
            if (!sibling || sibling == this || !sibling->isEnabled() || sibling->isWindow())
                continue;
            // Notices float above every cover and stay readable.
            if (sibling->property("staysAboveCovers").toBool())
                continue;
            sibling->setEnabled(false);
            m_disabledSiblings << sibling;
        }
        return;
    }
    for (const QPointer<QWidget> &sibling : std::as_const(m_disabledSiblings)) {
        if (sibling)
            sibling->setEnabled(true);
    }
    m_disabledSiblings.clear();
}
