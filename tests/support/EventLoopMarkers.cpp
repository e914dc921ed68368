#include "support/EventLoopMarkers.h"

#include "home/data/bus_cli/CommandLine.h"
#include "home/data/bus_cli/ProcessRunner.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>

namespace test_support {

namespace {

// Far longer than any marker takes, even on a loaded machine.
constexpr std::chrono::minutes kMarkerLimit{2};

// Runs `then` once everything posted so far, and everything that posts in
// turn, has run: two hops through the queue of posted events.
template <typename Then> void afterPostedEvents(Then then)
{
    QTimer::singleShot(0, qApp, [then] { QTimer::singleShot(0, qApp, then); });
}

} // namespace

bool passTimersDueWithin(std::chrono::milliseconds span)
{
    const auto reached = std::make_shared<bool>(false);
    QTimer marker;
    marker.setSingleShot(true);
    marker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&marker, &QTimer::timeout, qApp, [reached] { afterPostedEvents([reached] { *reached = true; }); });
    marker.start(span);
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(span + kMarkerLimit);
    return QTest::qWaitFor([&] { return *reached; }, static_cast<int>(limit.count()));
}

void finishCommandsAskedSoFar(ProcessRunner &runner)
{
    try {
        runTask(runner.run(CommandLine(QStringLiteral("true"))));
    } catch (const std::exception &error) {
        ADD_FAILURE() << "the marker command failed: " << exceptionText(error).toStdString();
    }
}

HandledReplies::HandledReplies(QNetworkAccessManager &network)
{
    const std::shared_ptr<int> count = m_count;
    m_connection = QObject::connect(&network, &QNetworkAccessManager::finished, qApp,
                                    [count](QNetworkReply *) { afterPostedEvents([count] { ++*count; }); });
}

HandledReplies::~HandledReplies()
{
    QObject::disconnect(m_connection);
}

} // namespace test_support
