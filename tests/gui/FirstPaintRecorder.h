#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QWidget>

#include <vector>

namespace gui_test {

// Adds "painted" to `events` at the first paint inside `window`, so that a
// test sees what happened before the window showed its first frame and what after.
class FirstPaintRecorder : public QObject
{
public:
    FirstPaintRecorder(QWidget *window, std::vector<QString> *events)
        : m_window(window)
        , m_events(events)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~FirstPaintRecorder() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == m_window && !m_seen) {
            m_seen = true;
            m_events->push_back(QStringLiteral("painted"));
        }
        return false;
    }

private:
    QWidget *m_window;
    std::vector<QString> *m_events;
    bool m_seen = false;
};

} // namespace gui_test
