// The pure path-text rules of InstallationPathStorage, apart from its file
// work so they can be fuzzed alone.
#include "common/InstallationPathStorage.h"

namespace {

// "C:\" and the like: a letter A to Z in either case, a colon and a backslash.
bool isDriveRoot(const QString &path)
{
    if (path.size() != 3 || path.at(1) != QLatin1Char(':') || path.at(2) != QLatin1Char('\\'))
        return false;
    const char16_t letter = path.at(0).unicode();
    return (letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z');
}

} // namespace

QString InstallationPathStorage::normalize(const QString &path, PathStyle style)
{
    QString result = path;
    const QChar separator = pathSeparator(style);
    if (style == PathStyle::Windows)
        result.replace(QLatin1Char('/'), separator);
    // Trimming again after the separators are cut keeps the result trimmed
    // ("C:\Tamso " is "C:\Tamso"), so normalising twice changes nothing.
    for (bool chopped = true; chopped;) {
        result = result.trimmed();
        chopped = false;
        while (result.size() > 1 && result.endsWith(separator) &&
               !(style == PathStyle::Windows && isDriveRoot(result))) {
            result.chop(1);
            chopped = true;
        }
    }
    return result;
}

bool InstallationPathStorage::isSamePath(const QString &a, const QString &b, PathStyle style)
{
    if (style == PathStyle::Windows)
        return normalize(a, style).toLower() == normalize(b, style).toLower();
    return normalize(a, style) == normalize(b, style);
}
