#include "home/presentation/shell/AfterFirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// Watches every paint of the program until the first one inside the window:
// paints go to the widgets inside it, not to the window itself.
class FirstPaintWatcher : public QObject
{
public:
    FirstPaintWatcher(QWidget *window, QObject *context, std::function<void()> work,
                      std::chrono::milliseconds limit)
        : QObject(context)
        , m_window(window)
        , m_work(std::move(work))
    {
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(limit, this, [this] { finish(); });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == m_window)
            finish();
        return false;
    }

private:
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        QCoreApplication::instance()->removeEventFilter(this);
        // Two turns of the event loop later: the painted frame reaches the
        // window system first, and so does whatever else waits for that
        // frame (its own watchers see the paint after this one).
        QTimer::singleShot(0, parent(), [context = parent(), work = std::move(m_work)]() mutable {
            QTimer::singleShot(0, context, std::move(work));
        });
        deleteLater();
    }

    QPointer<QWidget> m_window;
    std::function<void()> m_work;
    bool m_finished = false;
};

} // namespace

void runAfterFirstPaint(QWidget *window, QObject *context, std::function<void()> work,
                        std::chrono::milliseconds limit)
{
    new FirstPaintWatcher(window, context, std::move(work), limit);
}
