/*
 * Applies the device id rule: one cached regular expression, anchored to the whole id, splits an
 * id into group and two-digit position, and the fault check runs that match first and only then
 * tests the 1 to 20 range.
 */
#include "home/data/kepware/KepwareDeviceIdPattern.h"

bool KepwareDeviceIdParts::hasDevicePosition() const
{
    return position >= firstKepwareDevicePosition && position <= lastKepwareDevicePosition;
}

const QRegularExpression &kepwareDeviceIdPattern()
{
    // Anchored as a whole: "$" alone would also accept a trailing line break.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(R"(([^.]{1,8})\.([0-9]{2}))")));
    return pattern;
}

std::optional<KepwareDeviceIdParts> matchKepwareDeviceId(const QString &deviceId)
{
    const QRegularExpressionMatch match = kepwareDeviceIdPattern().match(deviceId);
    if (!match.hasMatch())
        return std::nullopt;
    // The second capture is always exactly two digits, so the position is 0 to 99, e.g. "07" gives
    // 7.
    return KepwareDeviceIdParts{match.captured(1), match.capturedView(2).toInt()};
}

std::optional<KepwareDeviceIdFault> kepwareDeviceIdFault(const QString &deviceId)
{
    const std::optional<KepwareDeviceIdParts> parts = matchKepwareDeviceId(deviceId);
    if (!parts)
        return KepwareDeviceIdFault::NotGroupDotDigits;
    // Reached only by ids that match, so "T000.00" and "T000.21" give PositionOutside, while
    // "T000.7" or "T000.123" give NotGroupDotDigits.
    if (!parts->hasDevicePosition())
        return KepwareDeviceIdFault::PositionOutside;
    return std::nullopt;
}
