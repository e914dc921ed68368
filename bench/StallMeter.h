/*
 * Measures how late a precise 10 ms timer fires on its thread: start() clears the record and
 * restarts clock and timer, each tick records how far its gap passed 10 ms, and figures()
 * summarises a sorted copy as maximum, 99th percentile, count over 50 ms and ticks.
 */
#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <vector>

// How late each tick of a 10 ms timer comes: what the operator feels as a
// frozen window.
class StallMeter : public QObject
{
public:
    static constexpr int tickMs = 10;

    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(tickMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }

    void start()
    {
        m_lates.clear();
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }

    void stop() { m_timer.stop(); }

    QJsonObject figures() const
    {
        std::vector<qint64> lates = m_lates;
        std::sort(lates.begin(), lates.end());
        const auto at = [&](double share) {
            // The percentile is the entry at share times size, clamped to the last: of 250 ticks,
            // 0.99 picks index 247.
            return lates.empty() ? 0.0 : double(lates.at(std::min(lates.size() - 1, size_t(share * double(lates.size())))));
        };
        return QJsonObject{{QStringLiteral("max_ms"), lates.empty() ? 0.0 : double(lates.back())},
                           {QStringLiteral("p99_ms"), at(0.99)},
                           {QStringLiteral("over_50ms"), qint64(std::count_if(lates.begin(), lates.end(),
                                                                                [](qint64 late) { return late > 50; }))},
                           {QStringLiteral("ticks"), qint64(lates.size())}};
    }

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        // A tick 35 ms after one at 10 ms is 15 ms late; an early tick counts 0.
        m_lates.push_back(std::max<qint64>(0, now - m_last - tickMs));
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    std::vector<qint64> m_lates;
};

