/*
 * Formats both versions into one labelled line of text.
 */
#include "home/data/services/VersionResponse.h"

QString VersionResponse::toString() const
{
    return QStringLiteral("VersionResponse{tamsoCliVersion: %1, tamsoCoreVersion: %2}")
        .arg(tamsoCliVersion, tamsoCoreVersion);
}
