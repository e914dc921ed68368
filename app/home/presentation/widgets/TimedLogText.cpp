/*
 * A child widget sits over the edit's left viewport margin and paints, beside each visible text
 * block, the time stored at that block's index. setLineTimes stores the times and sizes the
 * margin, and resizeEvent keeps the column over that margin. The edit's updateRequest scrolls or
 * repaints the column in step with the text.
 */
#include "home/presentation/widgets/TimedLogText.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>

#include <algorithm>

class TimedLogText::TimeColumn : public QWidget
{
public:
    explicit TimeColumn(TimedLogText *text)
        : QWidget(text)
        , m_text(text)
    {}

protected:
    void paintEvent(QPaintEvent *event) override { m_text->paintTimes(event); }

private:
    TimedLogText *m_text;
};

TimedLogText::TimedLogText(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_column(new TimeColumn(this))
{
    // A nonzero scrolledBy means the text moved, so the column shifts by the same amount to keep
    // each time beside its line; otherwise only the requested band is repainted.
    connect(this, &QPlainTextEdit::updateRequest, m_column, [this](const QRect &rect, int scrolledBy) {
        if (scrolledBy != 0)
            m_column->scroll(0, scrolledBy);
        else
            m_column->update(0, rect.y(), m_column->width(), rect.height());
    });
    // Starting with an empty list leaves the margin at 0 and the column hidden.
    setLineTimes({});
}

void TimedLogText::setLineTimes(QList<QDateTime> times)
{
    // Without a single time the column would only take room.
    const bool anyTime = std::any_of(times.cbegin(), times.cend(), [](const QDateTime &at) { return at.isValid(); });
    m_times = anyTime ? std::move(times) : QList<QDateTime>();
    setViewportMargins(columnWidth(), 0, 0, 0);
    m_column->setVisible(!m_times.isEmpty());
    m_column->update();
}

int TimedLogText::columnWidth() const
{
    if (m_times.isEmpty())
        return 0;
    // The widest time plus one average character on each side; paintTimes right-aligns within the
    // width less one character, which leaves that character as the gap before the text.
    return fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 2 * fontMetrics().averageCharWidth();
}

void TimedLogText::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect inside = contentsRect();
    m_column->setGeometry(inside.left(), inside.top(), columnWidth(), inside.height());
}

void TimedLogText::paintTimes(QPaintEvent *event)
{
    QPainter painter(m_column);
    painter.fillRect(event->rect(), palette().alternateBase());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.setFont(font());
    QTextBlock block = firstVisibleBlock();
    // Block geometry is in document coordinates, and the content offset turns it into viewport y.
    // The column shares the viewport's top because both start at the contents rect's top.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    while (block.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        const int line = block.blockNumber();
        // Block numbers index the times, so a block beyond the list or with an invalid time gets
        // no text.
        if (block.isVisible() && line < m_times.size() && m_times.at(line).isValid())
            painter.drawText(0, top, m_column->width() - fontMetrics().averageCharWidth(), fontMetrics().height(),
                             Qt::AlignRight, m_times.at(line).toString(QStringLiteral("HH:mm:ss")));
        top += height;
        block = block.next();
    }
}
