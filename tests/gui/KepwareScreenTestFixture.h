#pragma once

#include "GuiTestSupport.h"
#include "ShellTestFixture.h"
#include "common/records/AppPortConfigModel.h"
#include "home/data/tamso_core/CoreSessionTokens.h"
#include "home/logic/tamso_core/TamsoCoreCubit.h"
#include "home/presentation/kepware/KepwareDevicesObjectNames.h"
#include "home/presentation/kepware/KepwareDevicesScreen.h"
#include "home/presentation/shell/Router.h"
#include "home/presentation/widgets/NoticeBar.h"
#include "support/CoreServiceSimulator.h"
#include "support/TaskTestHelpers.h"

#include <QDateTime>
#include <QLabel>
#include <QNetworkAccessManager>

namespace gui_test {

// The root shell of ShellTestFixture talking to a real core service
// simulator: the stored port configuration points at it, and the holder
// signs in with the fallback account the simulator knows.
class KepwareScreenTestFixture : public ShellTestFixture
{
protected:
    KepwareScreenTestFixture()
    {
        bindings.network = &network;
        bindings.coreTokens = &tokens;
        // Imports go straight to the core service here, as they do without the
        // preview; KepwareImportPreviewScreenTest turns the preview on.
        settings.setValue(AppSettings::kPreviewSpreadsheetImport, QStringLiteral("false"));
    }

    void SetUp() override
    {
        ASSERT_TRUE(core.isRunning()) << core.startFailure().toStdString();
        AppPortConfigModel config;
        config.downlinkPort = core.port();
        ASSERT_TRUE(test_support::runTask(storage.saveAppPortConfig(config)).isSuccess());
    }

    void TearDown() override
    {
        // A call still on its way when the network goes would never end.
        if (shell && coreCubit()) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return !coreCubit()->is<ShowLoading>(); }, 10000));
        }
        ShellTestFixture::TearDown();
    }

    // The devices the core service knows, in its order numbers 1, 2, ...
    // unless `orderNumbers` gives others.
    void setDevices(const QList<std::pair<QString, int>> &devicesAndPorts, const QList<int> &orderNumbers = {})
    {
        nlohmann::ordered_json devices = nlohmann::ordered_json::array();
        for (qsizetype i = 0; i < devicesAndPorts.size(); ++i) {
            devices.push_back({{"deviceId", devicesAndPorts[i].first.toStdString()},
                               {"orderNumber", orderNumbers.value(i, static_cast<int>(i) + 1)},
                               {"port", devicesAndPorts[i].second}});
        }
        core.control({{"devices", devices}});
    }

    // Shows the shell on "/kepware" (as the side menu does) and waits for the
    // first load to end.
    KepwareDevicesScreen *openScreen()
    {
        if (!shell)
            createShell();
        shell->router()->navigate(QStringLiteral("/kepware"));
        screen = qobject_cast<KepwareDevicesScreen *>(shell->router()->currentScreen());
        EXPECT_NE(screen, nullptr);
        waitUntilLoaded();
        return screen;
    }

    TamsoCoreCubit *coreCubit() const { return shell->context().tamsoCoreCubit; }

    // Waits until the holder's last load has ended.
    void waitUntilLoaded()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] {
            return coreCubit()->is<KepwareDevicesLoaded>() || coreCubit()->is<KepwareDevicesLoadFailed>() ||
                   coreCubit()->is<KepwareSessionRefused>();
        }));
    }

    QWidget *named(const char *name) const { return findVisible(window.get(), QLatin1String(name)); }

    void click(const char *name)
    {
        QWidget *target = waitForVisible(window.get(), QLatin1String(name));
        ASSERT_NE(target, nullptr) << name;
        clickAsOperator(target);
    }

    // The notice shown now: its text, or "" when none is shown.
    QString notice() const { return shell->noticeBar()->isVisible() ? shell->noticeBar()->text() : QString(); }
    NoticeBar::Kind noticeKind() const { return shell->noticeBar()->kind(); }
    // Waits for a notice with `text`.
    bool waitForNotice(const QString &text, int timeoutMs = 10000) const
    {
        return QTest::qWaitFor([&] { return notice() == text; }, timeoutMs);
    }

    test_support::CoreServiceSimulator core;
    QNetworkAccessManager network;
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(8, 0));
    CoreSessionTokens tokens{[this] { return now; }};
    KepwareDevicesScreen *screen = nullptr;
};

} // namespace gui_test
