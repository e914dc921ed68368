// Work held back until a window shows its first frame, and never held back
// for long by a window that shows none.
#include "FirstPaintRecorder.h"
#include "GuiTestSupport.h"
#include "home/presentation/shell/AfterFirstPaint.h"

#include <QLabel>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The window is not shown, and the layout and label belong to it.
std::unique_ptr<QWidget> windowWithLabel()
{
    auto window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    layout->addWidget(new QLabel(QStringLiteral("loading"), window.get()));
    window->resize(400, 300);
    return window;
}

// The recorder's "painted" and the work's "work" go into the same vector, so their order is
// visible.
TEST(AfterFirstPaintTest, TheWorkRunsOnceAfterTheWindowPaintedAndNotBefore)
{
    std::unique_ptr<QWidget> window = windowWithLabel();
    std::vector<QString> events;
    gui_test::FirstPaintRecorder recorder(window.get(), &events);
    QObject context;
    // The 60 s limit is far beyond the wait, so only the paint can release the work.
    runAfterFirstPaint(window.get(), &context, [&events] { events.push_back(QStringLiteral("work")); }, 60s);
    window->show();
    // Showing the window does not run the work synchronously.
    EXPECT_TRUE(events.empty()) << "nothing runs before the event loop turns";
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() >= 2; }, 20000));
    // A second paint after the work must not run the work again, so events stays at two.
    window->update();
    gui_test::drainEvents();
    EXPECT_EQ(events, (std::vector<QString>{QStringLiteral("painted"), QStringLiteral("work")}));
}

// With a 50 ms limit and no shown window, the timeout alone must release the work.
TEST(AfterFirstPaintTest, AWindowThatPaintsNothingHoldsTheWorkBackOnlyUntilTheLimit)
{
    std::unique_ptr<QWidget> window = windowWithLabel();
    std::vector<QString> events;
    QObject context;
    runAfterFirstPaint(window.get(), &context, [&events] { events.push_back(QStringLiteral("work")); }, 50ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.empty(); }, 20000)) << "never shown, yet the work runs";
    // A paint after the limit starts nothing more.
    gui_test::FirstPaintRecorder recorder(window.get(), &events);
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() >= 2; }, 20000));
    gui_test::drainEvents();
    EXPECT_EQ(events, (std::vector<QString>{QStringLiteral("work"), QStringLiteral("painted")}));
}

// The context is destroyed after show but before any paint can happen.
TEST(AfterFirstPaintTest, WorkWhoseContextWentNeverRuns)
{
    std::unique_ptr<QWidget> window = windowWithLabel();
    std::vector<QString> events;
    gui_test::FirstPaintRecorder recorder(window.get(), &events);
    auto context = std::make_unique<QObject>();
    runAfterFirstPaint(window.get(), context.get(), [&events] { events.push_back(QStringLiteral("work")); }, 60s);
    window->show();
    context.reset();
    // This waits for the paint, which proves the window painted while the work stayed dropped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.empty(); }, 20000));
    gui_test::drainEvents();
    EXPECT_EQ(events, std::vector<QString>{QStringLiteral("painted")});
}

} // namespace
