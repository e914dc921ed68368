#pragma once

#include <QPointer>
#include <QWidget>

// Whether a screen that started an asynchronous step may still act on its
// result. The router hides a replaced screen at once and deletes it a moment
// later, so a step that resumes in between must treat it as gone too.
template <typename Screen> bool isStillShown(const QPointer<Screen> &screen)
{
    return screen && !screen->isHidden();
}
