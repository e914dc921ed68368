/*
 * Shows a notice as a word-wrapped label that is a child of the window and pinned along its bottom
 * edge by place(). place runs on every showNotice and on every resize of the window while the bar
 * is visible, and it reports the height taken through spaceChanged. The tone property, applied
 * again through unpolish and polish, sets the colour from the kind. A single-shot timer hides the
 * notice after its duration unless that duration is kUntilDismissed, and a click hides it too and
 * reports zero space.
 */
#include "home/presentation/widgets/NoticeBar.h"

#include "home/presentation/ObjectNames.h"

#include <QEvent>
#include <QMouseEvent>
#include <QStyle>

namespace {

QString toneOf(NoticeBar::Kind kind)
{
    switch (kind) {
    case NoticeBar::Kind::Success:
        return QStringLiteral("success");
    case NoticeBar::Kind::Failure:
        return QStringLiteral("failure");
    case NoticeBar::Kind::Warning:
        return QStringLiteral("warning");
    }
    // Reached only for a value outside the enum's three kinds.
    return {};
}

} // namespace

NoticeBar::NoticeBar(QWidget *window)
    : QLabel(window)
{
    setObjectName(QLatin1String(ObjectNames::noticeBar));
    setProperty("staysAboveCovers", true);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setAttribute(Qt::WA_StyledBackground);
    // Screen readers announce a notice when it appears.
    setAccessibleName(QStringLiteral("Notice"));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &NoticeBar::hideNotice);
    // Watches the window's events so a resize moves the bar to the new bottom edge.
    window->installEventFilter(this);
    hide();
}

void NoticeBar::showNotice(const QString &text, Kind kind, std::chrono::milliseconds duration)
{
    m_kind = kind;
    setText(text);
    setAccessibleDescription(text);
    setProperty("tone", toneOf(kind));
    style()->unpolish(this);
    style()->polish(this);
    show();
    raise();
    place();
    if (duration == kUntilDismissed) {
        m_timer.stop();
        setToolTip(QStringLiteral("Click to dismiss"));
        return;
    }
    setToolTip(QString());
    // A test override replaces every timed duration but not kUntilDismissed, which has already
    // returned above.
    m_timer.start(m_durationOverride.value_or(duration));
}

int NoticeBar::space() const
{
    // Visibility is checked relative to the window, so the answer holds even while the window
    // itself is hidden.
    return isVisibleTo(parentWidget()) ? height() : 0;
}

void NoticeBar::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    hideNotice();
}

void NoticeBar::hideNotice()
{
    hide();
    emit spaceChanged(0);
}

bool NoticeBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisibleTo(parentWidget()))
        place();
    return QLabel::eventFilter(watched, event);
}

void NoticeBar::place()
{
    const QWidget *window = parentWidget();
    const int width = window->width();
    // The bar is at least 48 px high and grows to the wrapped text's height when that is larger.
    // For example, an answer of 72 gives 72, while 30 or a non-positive answer gives 48.
    const int height = heightForWidth(width) > 0 ? std::max(48, heightForWidth(width)) : 48;
    setGeometry(0, window->height() - height, width, height);
    emit spaceChanged(height);
}
