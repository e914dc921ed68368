// The fleet view under a large site: subscribes, as the program does, to a
// broker that already keeps the states of PANELS panels (the testbed's
// tamso_fleet_panels --bulk keeps them changing), and measures
//   - the time from showing the view until every panel has its row,
//   - the UI thread's stalls: how late a 10 ms timer fires, while the states
//     pour in and then while they change,
//   - the resident memory the rows add, per panel.
//
//   fleet_view_bench BROKER SITE PANELS SECONDS OUTPUT.json
#include "home/data/fleet/MqttClient.h"
#include "home/logic/fleet/FleetReporter.h"
#include "home/logic/fleet/FleetTableModel.h"
#include "home/presentation/fleet/FleetScreen.h"
#include "home/presentation/theme/Theme.h"
#include "StallMeter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {

qint64 residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 6) {
        std::fprintf(stderr, "usage: fleet_view_bench BROKER SITE PANELS SECONDS OUTPUT.json\n");
        return 2;
    }
    const int panels = arguments.at(3).toInt();
    const int seconds = arguments.at(4).toInt();
    Theme::apply(application);

    FleetReporter::Options options;
    options.hostName = QStringLiteral("bench-viewer");
    options.programVersion = QStringLiteral("1.0.0");
    FleetReporter reporter(nullptr, options);
    FleetSettings settings;
    settings.config.enabled = true;
    settings.config.brokerAddress = arguments.at(1);
    settings.config.siteName = arguments.at(2);
    settings.config.topicPrefix = QStringLiteral("tamso/fleet");
    reporter.configure(settings);

    AppBindings bindings;
    bindings.fleetReporter = &reporter;
    ScreenContext context;
    context.flows = ScreenFlows(bindings);
    QMainWindow window;
    window.resize(1200, 700);
    auto *screen = new FleetScreen(context);
    FleetTableModel *model = screen->model();
    screen->hide();
    window.setCentralWidget(screen);
    window.show();
    screen->hide();

    QJsonObject figures{{QStringLiteral("panels"), panels}};
    StallMeter stalls;
    QElapsedTimer clock;
    qint64 baselineKb = 0;
    int updates = 0;
    QObject::connect(model, &FleetTableModel::panelsChanged, [&] { ++updates; });
    const auto fail = [](const char *why) {
        std::fprintf(stderr, "%s\n", why);
        QCoreApplication::exit(1);
    };

    // 1. Connected, nothing subscribed yet: the baseline.
    QObject::connect(&reporter, &StateHolderBase::stateChanged, [&] {
        if (!std::holds_alternative<FleetReportingOnline>(reporter.state()) || clock.isValid())
            return;
        QTimer::singleShot(500, [&] {
            baselineKb = residentKb();
            stalls.start();
            clock.start();
            screen->show(); // subscribes
        });
    });
    // 2. Every panel has its row (and this viewer its own).
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] {
        if (!clock.isValid() || model->rowCount() < panels + 1 || figures.contains(QStringLiteral("all_shown_ms")))
            return;
        figures.insert(QStringLiteral("all_shown_ms"), double(clock.nsecsElapsed()) / 1e6);
        figures.insert(QStringLiteral("stalls_while_loading"), stalls.figures());
        figures.insert(QStringLiteral("rss_per_panel_kb"), double(residentKb() - baselineKb) / panels);
        // 3. The states keep changing for a while.
        updates = 0;
        stalls.start();
        QTimer::singleShot(seconds * 1000, [&] {
            figures.insert(QStringLiteral("stalls_while_changing"), stalls.figures());
            figures.insert(QStringLiteral("updates_per_s"), double(updates) / seconds);
            figures.insert(QStringLiteral("rss_per_panel_kb_after"), double(residentKb() - baselineKb) / panels);
            QCoreApplication::exit(0);
        });
    });
    QTimer::singleShot(std::chrono::minutes(5), [&] { fail("the panels did not all arrive within 5 minutes"); });

    const int result = application.exec();
    reporter.stop();
    MqttClient::waitForAllSessions(std::chrono::seconds(5));
    if (result != 0)
        return result;
    QFile output(arguments.at(5));
    if (!output.open(QIODevice::WriteOnly))
        return 1;
    output.write(QJsonDocument(figures).toJson());
    return 0;
}
