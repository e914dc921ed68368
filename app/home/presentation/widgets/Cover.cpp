#include "home/presentation/widgets/Cover.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// How many covers hold a widget disabled, and whether a cover disabled it (a
// widget its owner had disabled stays so when the covers go).
constexpr char kCoverCount[] = "coversOver";
constexpr char kDisabledByCover[] = "disabledByCover";

void lockBeneath(QWidget *widget)
{
    const int covers = widget->property(kCoverCount).toInt();
    if (covers == 0) {
        const bool enabledByItself = widget->isEnabledTo(widget->parentWidget());
        widget->setProperty(kDisabledByCover, enabledByItself);
        if (enabledByItself)
            widget->setEnabled(false);
    }
    widget->setProperty(kCoverCount, covers + 1);
}

void unlockBeneath(QWidget *widget)
{
    const int covers = widget->property(kCoverCount).toInt() - 1;
    widget->setProperty(kCoverCount, std::max(covers, 0));
    if (covers <= 0 && widget->property(kDisabledByCover).toBool()) {
        widget->setProperty(kDisabledByCover, false);
        widget->setEnabled(true);
    }
}

} // namespace

Cover::Cover(QWidget *covered, QColor shade)
    : QWidget(covered)
    , m_shade(shade)
{
    setAttribute(Qt::WA_NoMousePropagation);
    // It holds the keyboard while shown, but is no stop for Tab: it could
    // show no focus.
    setFocusPolicy(Qt::NoFocus);
    covered->installEventFilter(this);
    setGeometry(covered->rect());
    hide();
}

Cover::~Cover()
{
    if (m_shown)
        setSiblingsEnabled(true);
}

void Cover::setShade(QColor shade)
{
    m_shade = shade;
    update();
}

void Cover::showCover()
{
    setGeometry(parentWidget()->rect());
    if (!m_shown) {
        m_shown = true;
        QWidget *focused = window()->focusWidget();
        m_focusBeneath = focused && focused != this && !isAncestorOf(focused) ? focused : nullptr;
        setSiblingsEnabled(false);
    }
    raise();
    show();
    setFocus(Qt::OtherFocusReason);
}

void Cover::hideCover()
{
    if (!m_shown) {
        hide();
        return;
    }
    m_shown = false;
    setSiblingsEnabled(true);
    // The keyboard goes back to where it was, unless it has gone elsewhere
    // meanwhile (a new screen took it) or that control went.
    const QPointer<QWidget> back = std::exchange(m_focusBeneath, nullptr);
    QWidget *focused = window()->focusWidget();
    const bool focusHere = !focused || focused == this || isAncestorOf(focused);
    if (focusHere && back && back->isVisible() && back->isEnabled())
        back->setFocus(Qt::OtherFocusReason);
    hide();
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
            if (!sibling || sibling == this || sibling->isWindow())
                continue;
            // Notices float above every cover and stay readable.
            if (sibling->property("staysAboveCovers").toBool())
                continue;
            // Counted, so that covers over covers (a dialog over the side menu
            // over the busy overlay) may go in any order.
            lockBeneath(sibling);
            m_disabledSiblings << sibling;
        }
        return;
    }
    for (const QPointer<QWidget> &sibling : std::as_const(m_disabledSiblings)) {
        if (sibling)
            unlockBeneath(sibling);
    }
    m_disabledSiblings.clear();
}
