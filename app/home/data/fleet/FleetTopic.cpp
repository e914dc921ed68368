/*
 * Builds the state topic and the subscription filters from a prefix and user-given names, and
 * turns a received topic back into site and host. level() makes each name fill exactly one topic
 * level. The prefix is used as given by every builder, so prefixError() is the only check that it
 * is well formed; siteNameError() rejects names that level() would change.
 */
#include "home/data/fleet/FleetTopic.h"

#include <QStringList>

namespace FleetTopic {

namespace {

const QString kStateLevel = QStringLiteral("state");
// Each level is cut to at most 128 UTF-16 units.
constexpr qsizetype kLevelLimit = 128;

bool isReserved(QChar c)
{
    // "/" would split the level, and "+" and "#" are wildcards.
    return c == QLatin1Char('/') || c == QLatin1Char('+') || c == QLatin1Char('#') || c.category() == QChar::Other_Control;
}

bool hasWildcardOrControl(const QString &text)
{
    // "/" is allowed here, because a prefix may span several levels.
    for (QChar c : text) {
        if (c == QLatin1Char('+') || c == QLatin1Char('#') || c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

} // namespace

QString level(const QString &text)
{
    // The text is trimmed and cut before replacement; for example "  a/b  " becomes "a_b".
    QString result = text.trimmed().left(kLevelLimit);
    for (QChar &c : result) {
        if (isReserved(c))
            c = QLatin1Char('_');
    }
    // An empty or all-space name still fills one level, so the topic keeps its level count.
    return result.isEmpty() ? QStringLiteral("_") : result;
}

QString stateTopic(const QString &prefix, const QString &site, const QString &host)
{
    return QStringList{prefix, level(site), level(host), kStateLevel}.join(QLatin1Char('/'));
}

QString siteFilter(const QString &prefix, const QString &site)
{
    return QStringList{prefix, level(site), QStringLiteral("+"), kStateLevel}.join(QLatin1Char('/'));
}

QString allSitesFilter(const QString &prefix)
{
    // The two "+" wildcards match any site and any host.
    return prefix + QStringLiteral("/+/+/") + kStateLevel;
}

std::optional<PanelKey> parseStateTopic(const QString &prefix, const QString &topic)
{
    // The "/" after the prefix stops prefix "fleet" from matching "fleet2/...".
    if (!topic.startsWith(prefix + QLatin1Char('/')))
        return std::nullopt;
    const QStringList levels = topic.mid(prefix.size() + 1).split(QLatin1Char('/'));
    // With prefix "fleet", "fleet/a/b/state" splits into ["a", "b", "state"]. Any other level
    // count, or an empty site or host, is rejected.
    if (levels.size() != 3 || levels.at(2) != kStateLevel || levels.at(0).isEmpty() || levels.at(1).isEmpty())
        return std::nullopt;
    return PanelKey{levels.at(0), levels.at(1)};
}

QString prefixError(const QString &prefix)
{
    if (prefix.isEmpty())
        return QStringLiteral("Enter a topic prefix, for example %1").arg(QLatin1String(defaultPrefix));
    if (prefix.startsWith(QLatin1Char('/')) || prefix.endsWith(QLatin1Char('/')) ||
        prefix.contains(QLatin1String("//")) || hasWildcardOrControl(prefix))
        return QStringLiteral("The topic prefix must be levels separated by \"/\", without \"+\" or \"#\"");
    return {};
}

QString siteNameError(const QString &site)
{
    if (site.trimmed().isEmpty())
        return QStringLiteral("Enter the site name");
    // The comparison differs when a reserved or control character was replaced, or when the
    // trimmed name exceeds 128 units.
    if (level(site) != site.trimmed())
        return QStringLiteral("The site name must not contain \"/\", \"+\" or \"#\"");
    return {};
}

} // namespace FleetTopic
