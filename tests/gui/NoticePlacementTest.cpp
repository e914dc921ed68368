/*
 * Checks that the notice bar, kept up for a long time, leaves every control reachable: on each
 * route in kRoutes, over the log panel, and over the sign-in error popup. coveredControls walks a
 * widget and its descendants and keeps the visible controls. It probes five points of each
 * control's inset rectangle with the window's childAt, skipping points that lie outside an
 * ancestor as scrolled away. coveredWhileANoticeShows shows a success notice, then polls
 * coveredControls until it comes back empty or three seconds pass, so a layout that settles late
 * is not reported.
 */
#include "AllScreensTestFixture.h"

#include "home/presentation/login/LoginObjectNames.h"
#include "home/presentation/widgets/Cover.h"
#include "home/presentation/widgets/NoticeBar.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLineEdit>

namespace {

using namespace gui_test;
using namespace std::chrono_literals;

class NoticePlacementTest : public AllScreensTestFixture
{
protected:
    void SetUp() override
    {
        AllScreensTestFixture::SetUp();
        // Sixty seconds keeps the notice up through the whole three-second poll of each check.
        shell->noticeBar()->setDurationOverride(60s);
    }

    // The controls in `root` where the window finds something else at their
    // centre or near a corner (half a button hidden leaves its centre free).
    QStringList coveredControls(QWidget *root) const
    {
        QStringList covered;
        QList<QWidget *> widgets = root->findChildren<QWidget *>();
        widgets.prepend(root);
        for (QWidget *widget : std::as_const(widgets)) {
            if (!isControl(widget) || !widget->isVisible())
                continue;
            // The 2-pixel inset keeps probes off the edges. A 100×30 control has its corners
            // probed at (2,2) and (97,27), not on a border it may share with a neighbour.
            const QRect inner = widget->rect().adjusted(2, 2, -2, -2);
            for (const QPoint point :
                 {inner.center(), inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight()}) {
                const QPoint at = widget->mapTo(window.get(), point);
                if (!withinItsAncestors(widget, at))
                    continue; // scrolled out of sight
                QWidget *under = window->childAt(at);
                // A hit on a descendant, such as an edit's inner part, counts as the control
                // itself. The break records each covered control once.
                if (under != widget && !widget->isAncestorOf(under)) {
                    covered << describe(widget) + QStringLiteral(" under ") + describe(under);
                    break;
                }
            }
        }
        return covered;
    }

    // Waits until no control of `root` is covered while a notice shows.
    QStringList coveredWhileANoticeShows(QWidget *root, const QString &text) const
    {
        shell->context().showSuccess(text);
        QStringList covered;
        // The list is assigned inside the lambda, so after a timeout the last list seen names the
        // covered controls.
        const bool noneCovered = QTest::qWaitFor([&] { return (covered = coveredControls(root)).isEmpty(); }, 3000);
        // If the notice is not visible, an empty result would prove nothing, so this is checked as
        // well.
        EXPECT_TRUE(shell->noticeBar()->isVisible());
        return noneCovered ? QStringList() : covered;
    }

private:
    // Covers and scroll areas are left out because they fill regions that hold other controls.
    // Buttons, line edits and anything that takes focus on click count as controls.
    static bool isControl(QWidget *widget)
    {
        if (qobject_cast<Cover *>(widget) || qobject_cast<QAbstractScrollArea *>(widget))
            return false;
        return qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget) ||
               (widget->focusPolicy() & Qt::ClickFocus);
    }

    // Checks the point against each ancestor up to, but not including, the window; a point outside
    // any of them cannot be seen.
    bool withinItsAncestors(QWidget *widget, QPoint centre) const
    {
        for (QWidget *at = widget->parentWidget(); at && at != window.get(); at = at->parentWidget()) {
            if (!QRect(at->mapTo(window.get(), QPoint(0, 0)), at->size()).contains(centre))
                return false;
        }
        return true;
    }
};

TEST_F(NoticePlacementTest, ANoticeCoversNoControlOfAnyScreen)
{
    // The route is streamed into the failure message, so a failure names the screen that failed.
    for (const QString &route : kRoutes) {
        openRoute(route);
        EXPECT_EQ(coveredWhileANoticeShows(window.get(), QStringLiteral("TamsoDozi đang hoạt động")), QStringList())
            << route.toStdString();
    }
}

// Twelve copies of the text make the notice wrap, and a height above 48 confirms the bar grew to
// several lines.
TEST_F(NoticePlacementTest, ANoticeCoversNoControlOfAnOpenDialog)
{
    // A notice of several lines, over the log panel that fills the window.
    const QString longNotice = QStringLiteral("Excuted --start-service catch error: ").repeated(12);
    openRoute(QStringLiteral("/home"));
    openMenu();
    clickAsOperator(menuEntry(ObjectNames::actionSeeLogs));
    QWidget *logPanel = waitForVisible(window.get(), QLatin1String(ObjectNames::logPanel));
    ASSERT_NE(logPanel, nullptr);
    EXPECT_EQ(coveredWhileANoticeShows(logPanel, longNotice), QStringList());
    EXPECT_GT(shell->noticeBar()->height(), 48);
    answer(logPanel, QStringLiteral("Hoàn thành"));
    // The log panel is closed first by answering it; Escape then closes the side menu that opened
    // it.
    press(Qt::Key_Escape); // closes the menu beneath

    // The sign-in error, which rises from the bottom of the window.
    openRoute(QStringLiteral("/login"));
    // Typing goes to whatever has focus, and Tab moves on to the next field, as an operator at the
    // keyboard would do.
    QTest::keyClicks(focused(), QStringLiteral("corvalind"));
    press(Qt::Key_Tab);
    QTest::keyClicks(focused(), QStringLiteral("wrong"));
    press(Qt::Key_Return);
    QWidget *popup = waitForVisible(window.get(), QLatin1String(LoginObjectNames::errorPopup));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(coveredWhileANoticeShows(popup, QStringLiteral("TamsoDozi đang hoạt động")), QStringList());
    answer(popup, QStringLiteral("OK"));
}

} // namespace
