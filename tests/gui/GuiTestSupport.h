#pragma once

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace gui_test {

// The visible widget named `name` anywhere in `root`, or nullptr.
template <typename T = QWidget> T *findVisible(QWidget *root, const QString &name)
{
    for (T *widget : root->findChildren<T *>(name)) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Waits until a visible widget named `name` appears in `root`.
template <typename T = QWidget> T *waitForVisible(QWidget *root, const QString &name, int timeoutMs = 5000)
{
    T *found = nullptr;
    const bool appeared = QTest::qWaitFor([&] { return (found = findVisible<T>(root, name)) != nullptr; }, timeoutMs);
    return appeared ? found : nullptr;
}

// The enabled, visible button in `root` whose text is `text`, or nullptr.
inline QPushButton *buttonWithText(QWidget *root, const QString &text)
{
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (button->text() == text && button->isVisible())
            return button;
    }
    return nullptr;
}

// Clicks where the operator would: at the button's centre, in its window, so
// whatever covers it (a shade, an overlay) takes the click instead.
inline void clickAsOperator(QWidget *target)
{
    QWidget *window = target->window();
    const QPoint at = target->mapTo(window, target->rect().center());
    QWidget *under = window->childAt(at);
    ASSERT_NE(under, nullptr);
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(window, at));
}

// Lets everything queued run: waiters of dialogs that closed (or whose window
// went away) finish, and deleted widgets are gone.
inline void drainEvents()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The text of the label named `name` in `root`.
inline QString labelText(QWidget *root, const QString &name)
{
    auto *label = root->findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

} // namespace gui_test
