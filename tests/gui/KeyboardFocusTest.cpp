#include "AllScreensTestFixture.h"

#include "home/data/bus_cli/ProcessRunner.h"
#include "home/presentation/shell/BusyOverlay.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace gui_test;

class KeyboardFocusTest : public AllScreensTestFixture
{};

TEST_F(KeyboardFocusTest, UnderTheBusyOverlayAfterLogoutNoKeyReachesTheScreen)
{
    openRoute(QStringLiteral("/home"));
    // The shared runner is busy with a command that ends when the test says
    // so: the logout waits behind it, under the busy overlay.
    QTemporaryDir gate;
    const QString release = gate.filePath(QStringLiteral("release"));
    const CommandLine holding = CommandLine(QStringLiteral("sh"))
                                    .arg(QStringLiteral("-c"))
                                    .arg(QStringLiteral("while [ ! -e \"$1\" ]; do sleep 0.02; done"))
                                    .arg(QStringLiteral("sh"))
                                    .arg(release);
    QCoro::Task<ProcessResult> held = ProcessRunner::shell().run(holding);

    openMenu();
    clickAsOperator(menuEntry(ObjectNames::actionLogout));
    ASSERT_TRUE(shell->busyOverlay()->isBusy());
    const QPointer<QWidget> screen = currentScreen();
    EXPECT_FALSE(screen->isEnabled());
    QStringList reached;
    for (int step = 0; step < 30; ++step) {
        press(Qt::Key_Tab);
        if (screen->isAncestorOf(focused()))
            reached << describe(focused());
    }
    EXPECT_EQ(reached, QStringList());
    EXPECT_TRUE(shell->busyOverlay()->isBusy());

    QFile releaseFlag(release);
    ASSERT_TRUE(releaseFlag.open(QIODevice::WriteOnly));
    releaseFlag.close();
    test_support::runTask(std::move(held));
    // Here the logout fails (no known folders); the screen stays and is usable again.
    ASSERT_TRUE(eventually([&] { return !shell->busyOverlay()->isBusy(); }));
    ASSERT_FALSE(screen.isNull());
    EXPECT_TRUE(screen->isEnabled());
}

} // namespace
