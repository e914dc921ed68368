#include "home/presentation/widgets/OverlayDialog.h"

#include "home/presentation/widgets/Cover.h"
#include "home/presentation/widgets/DialogEnd.h"
#include "home/presentation/widgets/NoticeBar.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The shade behind a dialog, as dark as the modal barriers of the screens.
const QColor kShade = QColor(0, 0, 0, 138);

// Assistive tools announce the card as a dialog, as they would a window of
// its own; a plain frame would be read as part of the screen beneath.
QAccessibleInterface *overlayDialogAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("OverlayDialog") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Dialog);
    return nullptr;
}
} // namespace

OverlayDialog::OverlayDialog(QWidget *context)
    // Born a child of its cover: a widget reparented later would stay hidden.
    : QFrame(new Cover(context->window(), kShade))
    , m_cover(static_cast<Cover *>(parentWidget()))
{
    static const bool accessibleAsDialog = [] {
        QAccessible::installFactory(overlayDialogAccessible);
        return true;
    }();
    Q_UNUSED(accessibleAsDialog);
    setObjectName(QStringLiteral("overlayDialogCard"));
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_StyledBackground);
    m_content = new QVBoxLayout(this);
    m_content->setContentsMargins(24, 24, 24, 20);
    m_content->setSpacing(14);

    m_placement = new QVBoxLayout(m_cover);
    m_placement->addStretch();
    // Centred by stretches rather than alignment, so the card's height follows
    // the width it gets and wrapped texts are not cut off.
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(this);
    row->addStretch();
    m_placement->addLayout(row);
    m_placement->addStretch();
    m_bottomMargin = m_placement->contentsMargins().bottom();

    // A notice shown meanwhile lies below the card, never over its buttons.
    if (auto *notice = m_cover->parentWidget()->findChild<NoticeBar *>(QString(), Qt::FindDirectChildrenOnly)) {
        connect(notice, &NoticeBar::spaceChanged, this, &OverlayDialog::keepClearOf);
        keepClearOf(notice->space());
    }

    connect(m_cover, &Cover::shadePressed, this, [this] {
        if (m_dismissOnShadePress)
            reject();
    });
}

void OverlayDialog::placeAtBottom()
{
    // Drops the stretch below the card.
    delete m_placement->takeAt(m_placement->count() - 1);
    m_placement->setContentsMargins(0, 0, 0, 0);
    m_bottomMargin = 24;
    keepClearOf(m_noticeSpace);
}

void OverlayDialog::keepClearOf(int noticeHeight)
{
    m_noticeSpace = noticeHeight;
    QMargins margins = m_placement->contentsMargins();
    margins.setBottom(m_bottomMargin + noticeHeight);
    m_placement->setContentsMargins(margins);
}

OverlayDialog::~OverlayDialog()
{
    // Whoever waits for the dialog learns that it is gone (the window closed).
    if (m_open) {
        m_open = false;
        emit finished(Rejected);
    }
}

void OverlayDialog::open()
{
    m_open = true;
    m_cover->showCover();
    // Keyboard users start on the dialog's first field, or else on its
    // default button, so that what they type or Enter does what they expect.
    if (QWidget *start = firstControl())
        start->setFocus(Qt::TabFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

QWidget *OverlayDialog::firstControl() const
{
    QWidget *firstStop = nullptr;
    QPushButton *defaultButton = nullptr;
    for (QWidget *widget = nextInFocusChain(); widget && widget != this; widget = widget->nextInFocusChain()) {
        // Headings and texts are in the chain too, but take no Tab.
        if (!isAncestorOf(widget) || !(widget->focusPolicy() & Qt::TabFocus) || !widget->isEnabled() ||
            !widget->isVisibleTo(this))
            continue;
        auto *button = qobject_cast<QPushButton *>(widget);
        if (!button && !qobject_cast<QToolButton *>(widget))
            return widget; // a field: a text, a check box, a list
        if (!firstStop)
            firstStop = widget;
        if (button && button->isDefault() && !defaultButton)
            defaultButton = button;
    }
    return defaultButton ? defaultButton : firstStop;
}

void OverlayDialog::done(int result)
{
    if (!m_open)
        return;
    m_open = false;
    m_cover->hideCover();
    emit finished(result);
    m_cover->deleteLater();
}

QCoro::Task<int> OverlayDialog::exec(OverlayDialog *dialog)
{
    // Not with the dialog as context: its destructor reports the end too.
    DialogEnd end;
    QObject::connect(dialog, &OverlayDialog::finished, end.finisher());
    dialog->open();
    const int result = co_await end;
    co_return result;
}

void OverlayDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_dismissOnEscape) {
        reject();
        return;
    }
    // Enter presses the button with the focus (outside a QDialog buttons
    // leave Enter to their parent), and else the default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto *focused = qobject_cast<QPushButton *>(focusWidget());
        if (focused && isAncestorOf(focused) && focused->isEnabled()) {
            focused->click();
            return;
        }
        for (QPushButton *button : findChildren<QPushButton *>()) {
            if (button->isDefault() && button->isEnabled() && button->isVisible()) {
                button->click();
                return;
            }
        }
    }
    QFrame::keyPressEvent(event);
}
