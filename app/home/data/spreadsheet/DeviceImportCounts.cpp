/*
 * Builds the one-line import summary from the four counts, in the order created, updated, ignored,
 * failed.
 */
#include "home/data/spreadsheet/DeviceImportCounts.h"

QString DeviceImportCounts::summaryText() const
{
    return QStringLiteral("Created %1. Updated %2 port(s). Ignored %3. Failed %4.")
        .arg(created)
        .arg(updated)
        .arg(ignored)
        .arg(failed);
}
