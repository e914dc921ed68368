#pragma once

#include <QPointer>
#include <QWidget>

// Whether a screen that started an asynchronous step may still act on its
// result. The router hides a replaced screen at once and deletes it a moment
// later, so a step that resumes in between must treat it as gone too. A
// screen still being built (a step that did not have to wait, run from its
// constructor) has not been shown yet, nor hidden: it is the one the router
// is about to show.
template <typename Screen> bool isStillShown(const QPointer<Screen> &screen)
{
    if (!screen)
        return false;
    const bool neverShown = !screen->testAttribute(Qt::WA_WState_ExplicitShowHide);
    return neverShown || !screen->isHidden();
}
