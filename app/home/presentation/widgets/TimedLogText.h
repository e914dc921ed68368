#pragma once

#include <QDateTime>
#include <QList>
#include <QPlainTextEdit>

// A plain-text box with a narrow column at its left that shows, beside each
// line, the time of day it arrived ("HH:mm:ss"), without adding it to the
// text: what the operator selects and copies is the text alone.
class TimedLogText : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TimedLogText(QWidget *parent = nullptr);

    // The time of each line of the text (split at "\n"); an invalid time
    // leaves the column empty beside that line. No valid time: no column.
    void setLineTimes(QList<QDateTime> times);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class TimeColumn;

    int columnWidth() const;
    void paintTimes(QPaintEvent *event);

    QList<QDateTime> m_times;
    QWidget *m_column;
};
