/*
 * Builds the 30-pixel caption strip, with two round 14-pixel buttons pushed to the right end by a
 * leading stretch. The minimise button minimises the top-level window itself, while the other only
 * emits hideRequested for the shell to handle. A left press asks the window system to move the
 * window, a left double-click switches between maximised and normal, and paintEvent lets the style
 * sheet draw the background.
 */
#include "home/presentation/shell/CaptionStrip.h"

#include "home/presentation/ObjectNames.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QWindow>

namespace {

// Makes one fixed 14x14 caption button with its text, its object name for the style sheet and its
// accessible name.
QPushButton *roundButton(const QString &text, const char *objectName, const QString &accessibleName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setAccessibleName(accessibleName);
    button->setFixedSize(14, 14);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

CaptionStrip::CaptionStrip(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QLatin1String(ObjectNames::captionStrip));
    setFixedHeight(30);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(8);
    layout->addStretch();

    QPushButton *minimise =
        roundButton(QStringLiteral("-"), ObjectNames::captionMinimiseButton, QStringLiteral("Minimise"), this);
    // Acts on window(), the top-level widget, rather than on the strip, so the whole window is
    // minimised.
    connect(minimise, &QPushButton::clicked, this, [this] { window()->showMinimized(); });
    layout->addWidget(minimise);

    QPushButton *hideButton =
        roundButton(QStringLiteral("x"), ObjectNames::captionHideButton, QStringLiteral("Hide to tray"), this);
    connect(hideButton, &QPushButton::clicked, this, &CaptionStrip::hideRequested);
    layout->addWidget(hideButton);
}

void CaptionStrip::mousePressEvent(QMouseEvent *event)
{
    // The window system moves the window; where it cannot, nothing happens.
    if (event->button() == Qt::LeftButton && window()->windowHandle() && window()->windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CaptionStrip::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Other buttons' double-clicks go to the base handler, leaving the window's size alone.
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    QWidget *top = window();
    // Each left double-click switches between maximised and normal, whichever of the two applies
    // now.
    if (top->isMaximized())
        top->showNormal();
    else
        top->showMaximized();
    event->accept();
}

void CaptionStrip::paintEvent(QPaintEvent *)
{
    // Lets the style sheet give this plain widget its background.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
