#include "FirstFrameReport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

// Watches every paint of the program until the first one inside the window.
// The line is printed from the event loop afterwards: by then the painted
// frame has been handed to the window system.
class FirstFrameWatcher : public QObject
{
public:
    explicit FirstFrameWatcher(QWidget *window)
        : QObject(window)
        , m_window(window)
    {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == m_window) {
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                // steady_clock is CLOCK_MONOTONIC on Linux.
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("first-frame-ns: %lld\n",
                            static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
                std::fflush(stdout);
                deleteLater();
            });
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

void reportFirstFrameWhenAsked(QWidget *window)
{
    if (qEnvironmentVariable("TAMSO_REPORT_FIRST_FRAME") != QLatin1String("1"))
        return;
    QCoreApplication::instance()->installEventFilter(new FirstFrameWatcher(window));
}
