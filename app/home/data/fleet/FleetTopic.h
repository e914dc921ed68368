#pragma once

#include "common/DefaultFleetTopicPrefix.h"

#include <QString>

#include <optional>

// The topics of the fleet: every panel keeps its retained state at
// "{prefix}/{site}/{host}/state".
namespace FleetTopic {

inline constexpr const char *defaultPrefix = kDefaultFleetTopicPrefix;

struct PanelKey
{
    QString site;
    QString host;

    friend bool operator==(const PanelKey &, const PanelKey &) = default;
};

// `text` as one topic level: "/", "+", "#" and control characters become
// "_"; empty becomes "_".
QString level(const QString &text);

QString stateTopic(const QString &prefix, const QString &site, const QString &host);
// Every panel of `site`, or of every site.
QString siteFilter(const QString &prefix, const QString &site);
QString allSitesFilter(const QString &prefix);

// The site and host of a state topic under `prefix`; nothing for any other topic.
std::optional<PanelKey> parseStateTopic(const QString &prefix, const QString &topic);

// What is wrong with a prefix or a site name for the settings, empty when
// nothing is.
QString prefixError(const QString &prefix);
QString siteNameError(const QString &site);

} // namespace FleetTopic
