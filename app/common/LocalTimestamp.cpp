/*
 * Formats a time point as local time, taking milliseconds from Qt and appending the remaining
 * microseconds by hand only when they are not zero.
 */
#include "common/LocalTimestamp.h"

#include <QDateTime>

QString localTimestamp(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    // Qt's clock stops at milliseconds; the microsecond digits come from here.
    const auto sinceEpoch = duration_cast<microseconds>(time.time_since_epoch());
    // floor keeps the remainder within 0 to 999 even before the epoch: 1,500 µs gives 1 ms, a
    // remainder of 500 and ".001500".
    const auto wholeMilliseconds = floor<milliseconds>(sinceEpoch);
    const auto microsecondPart = (sinceEpoch - wholeMilliseconds).count();

    QString text = QDateTime::fromMSecsSinceEpoch(wholeMilliseconds.count(), Qt::LocalTime)
                       .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    if (microsecondPart != 0)
        text += QStringLiteral("%1").arg(microsecondPart, 3, 10, QLatin1Char('0'));
    return text;
}
