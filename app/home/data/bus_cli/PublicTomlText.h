#pragma once

#include "home/data/bus_cli/PublicTomlServiceConfig.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// What the text of a public.toml holds. Pure: no file, no log, no exception,
// so it can be tested and fuzzed alone; BusCliRepo logs and throws.
struct PublicTomlReading
{
    QString syntaxFailure;      // null unless the text is not TOML
    QStringList wrongFields;    // missing or wrong fields, in the order of the checks
    PublicTomlServiceConfig config; // complete only when both above are empty
};

// `sourceName` only names the text in syntax failures.
PublicTomlReading readPublicTomlText(QByteArrayView content, const QString &sourceName);

// The host of the core's "app_url" ("https://" assumed when no scheme is
// given); nothing when it has none.
std::optional<QString> hostOfAppUrl(const QString &appUrl);
