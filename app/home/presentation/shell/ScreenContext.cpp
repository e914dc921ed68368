/*
 * Forwards a screen's requests to the shell services it was given and does nothing where a service
 * pointer is null, so a context built for a test with only some services still works.
 * beginServiceChange claims the shared guard and warns the operator when another flow already
 * holds it.
 */
#include "home/presentation/shell/ScreenContext.h"

#include "home/presentation/shell/Router.h"
#include "home/presentation/widgets/NoticeBar.h"

void ScreenContext::navigate(const QString &route, const QVariantMap &arguments) const
{
    if (router)
        router->navigate(route, arguments);
}

void ScreenContext::showSuccess(const QString &text, std::chrono::milliseconds duration) const
{
    if (noticeBar)
        noticeBar->showNotice(text, NoticeBar::Kind::Success, duration);
}

void ScreenContext::showFailure(const QString &text, std::chrono::milliseconds duration) const
{
    if (noticeBar)
        noticeBar->showNotice(text, NoticeBar::Kind::Failure, duration);
}

void ScreenContext::showWarning(const QString &text, std::chrono::milliseconds duration) const
{
    if (noticeBar)
        noticeBar->showNotice(text, NoticeBar::Kind::Warning, duration);
}

std::optional<ServiceChangeGuard::Pass> ScreenContext::beginServiceChange() const
{
    if (!serviceChanges) {
        // Nothing to keep apart: a pass of a guard of its own.
        ServiceChangeGuard alone;
        return alone.tryBegin();
    }
    std::optional<ServiceChangeGuard::Pass> pass = serviceChanges->tryBegin();
    // A refused claim shows the guard's busy text as an orange warning for the default four
    // seconds. The empty result tells the caller to do nothing.
    if (!pass)
        showWarning(ServiceChangeGuard::busyText);
    return pass;
}
