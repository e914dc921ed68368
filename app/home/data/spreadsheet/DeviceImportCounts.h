#pragma once

#include <QString>

// The outcome of a spreadsheet import.
struct DeviceImportCounts
{
    int created = 0;
    int updated = 0; // ports changed
    int ignored = 0; // rows skipped by the row rules, and known devices whose port already matched
    int failed = 0;  // rows the core service refused

    // "Created {created}. Updated {updated} port(s). Ignored {ignored}. Failed {failed}."
    QString summaryText() const;
    // The summary is shown green when nothing failed and orange otherwise.
    bool hasFailures() const { return failed > 0; }

    friend bool operator==(const DeviceImportCounts &, const DeviceImportCounts &) = default;
};
