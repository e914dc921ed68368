/*
 * Names each DirectoryStatus as "DirectoryStatus." followed by its enumerator.
 */
#include "common/DirectoryStatus.h"

QString toString(DirectoryStatus status)
{
    switch (status) {
    case DirectoryStatus::doesNotExist:
        return QStringLiteral("DirectoryStatus.doesNotExist");
    case DirectoryStatus::existsEmpty:
        return QStringLiteral("DirectoryStatus.existsEmpty");
    case DirectoryStatus::existsNotEmpty:
        return QStringLiteral("DirectoryStatus.existsNotEmpty");
    }
    // Reached only for a value outside the enumerators, which gives an empty string.
    return {};
}
