#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace gui_test {

// Keeps a screen that the router replaces from being deleted while this
// lives: the screen stays hidden but alive, as it is when a step resumes
// before the event loop has run its deferred deletions. The held screen is
// deleted when this goes.
class ReplacedScreenHold : public QObject
{
public:
    explicit ReplacedScreenHold(QWidget *screen)
        : m_screen(screen)
    {
        screen->installEventFilter(this);
    }
    ~ReplacedScreenHold() override
    {
        if (m_held)
            delete m_screen.data();
    }

    QWidget *screen() const { return m_screen; }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::DeferredDelete)
            return false;
        m_held = true;
        return true;
    }

private:
    QPointer<QWidget> m_screen;
    bool m_held = false;
};

} // namespace gui_test
