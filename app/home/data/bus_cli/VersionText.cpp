/*
 * Handles version texts of the form major.minor.patch. The functions strip or add a leading "v",
 * normalise loose texts to three numbers, and order two strict texts. normalizeSemverThree
 * forgives missing or unreadable parts. compareVersion goes through parseExactlyThree and throws
 * TextFailure on anything other than three whole numbers. isAlreadyLatestText looks in failure
 * texts for phrases that mean no update exists.
 */
#include "home/data/bus_cli/VersionText.h"

#include "common/AppException.h"

#include <QStringList>

#include <array>
#include <optional>

namespace {

std::optional<qlonglong> wholeNumber(const QString &text)
{
    bool ok = false;
    // Conversion fails on empty text and on trailing letters, so "" or "3-beta" gives nothing.
    const qlonglong value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

qlonglong wholeNumberOrZero(const QString &text)
{
    return wholeNumber(text).value_or(0);
}

// The leading digits of `text`.
QString leadingDigits(const QString &text)
{
    qsizetype end = 0;
    while (end < text.size() && text.at(end) >= QLatin1Char('0') && text.at(end) <= QLatin1Char('9'))
        ++end;
    return text.left(end);
}

std::array<qlonglong, 3> parseExactlyThree(const QString &a, const QString &b, const QString &version)
{
    // The message names both inputs, whichever one failed, and compareVersion wraps it again with
    // its own prefix.
    const QString invalid = QStringLiteral("Invalid version format: %1 or %2").arg(a, b);
    const QStringList parts = version.split(QLatin1Char('.'));
    if (parts.size() != 3)
        throw TextFailure(invalid);
    std::array<qlonglong, 3> numbers{};
    for (qsizetype i = 0; i < 3; ++i) {
        const std::optional<qlonglong> number = wholeNumber(parts.at(i));
        if (!number)
            throw TextFailure(invalid);
        numbers[static_cast<size_t>(i)] = *number;
    }
    return numbers;
}

} // namespace

QString versionStringWithoutVPrefix(const QString &text)
{
    QString version = text.trimmed();
    // Only one "v" is removed: "vv1.2" gives "v1.2".
    if (version.startsWith(QLatin1Char('v'), Qt::CaseInsensitive))
        version = version.mid(1).trimmed();
    return version;
}

QString versionStringWithVPrefix(const QString &text)
{
    const QString version = versionStringWithoutVPrefix(text);
    return version.isEmpty() ? version : QStringLiteral("v") + version;
}

QString normalizeSemverThree(const QString &text)
{
    const QStringList parts = versionStringWithoutVPrefix(text).split(QLatin1Char('.'));
    const qlonglong major = wholeNumberOrZero(parts.value(0));
    const qlonglong minor = wholeNumberOrZero(parts.value(1));
    // Only the patch is cut at its first non-digit; a major of "1a" is unreadable and counts as 0,
    // so "1a.2.3" gives "0.2.3".
    const qlonglong patch = wholeNumberOrZero(leadingDigits(parts.value(2)));
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

bool compareVersion(const QString &a, const QString &b)
{
    try {
        // Parts compare as integers, not as text: "1.10.0" is newer than "1.9.0" because 10 > 9,
        // and equal versions give false.
        const std::array<qlonglong, 3> older = parseExactlyThree(a, b, a);
        const std::array<qlonglong, 3> newer = parseExactlyThree(a, b, b);
        for (size_t i = 0; i < 3; ++i) {
            if (older[i] != newer[i])
                return older[i] < newer[i];
        }
        return false;
    } catch (const std::exception &error) {
        throw TextFailure(QStringLiteral("Error comparing versions: ") + exceptionText(error));
    }
}

bool isAlreadyLatestText(const QString &failureText)
{
    // Matching is by substring after lower-casing, so "Already Latest" and "is up-to-date" both
    // count.
    static const QStringList phrases{QStringLiteral("already latest"), QStringLiteral("latest"),
                                     QStringLiteral("up-to-date"), QStringLiteral("up to date"),
                                     QStringLiteral("no update")};
    const QString lowered = failureText.toLower();
    for (const QString &phrase : phrases) {
        if (lowered.contains(phrase))
            return true;
    }
    return false;
}
