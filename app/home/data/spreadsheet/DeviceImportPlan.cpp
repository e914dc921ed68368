/*
 * Plans a spreadsheet import row by row and describes the plan. planDeviceImport checks each row
 * against the row rules and passes the rows that pass to DeviceImportDecisions. Its decide and
 * done calls go in pairs, one pair per row, so later rows see the creates and changes of earlier
 * rows. replanDeviceImport makes the same decisions again against a newer device list and keeps
 * invalid rows as they were. changedImportLines compares two plans line by line and lists what
 * differs.
 */
#include "home/data/spreadsheet/DeviceImportPlan.h"

#include "home/data/spreadsheet/DeviceSheetRowRules.h"

#include <algorithm>

namespace {

// " (row 3)" after a port that an earlier row of the sheet set.
QString fromRowText(int row)
{
    // Row 0 marks a port the core service already held, so it gives no suffix.
    return row > 0 ? QStringLiteral(" (row %1)").arg(row) : QString();
}

QString lineText(const DeviceImportLine &line)
{
    // E.g. a change gives "change port 40000 → 40001", and an invalid row gives "invalid" followed
    // by its reason.
    return QStringLiteral("%1 %2").arg(deviceImportActionName(line.action).toLower(), line.detailText());
}

} // namespace

QString deviceImportActionName(DeviceImportAction action)
{
    switch (action) {
    case DeviceImportAction::Create:
        return QStringLiteral("Create");
    case DeviceImportAction::ChangePort:
        return QStringLiteral("Change port");
    case DeviceImportAction::Ignore:
        return QStringLiteral("Ignore");
    case DeviceImportAction::Invalid:
        return QStringLiteral("Invalid");
    }
    // Reached only for a value outside the four enumerators, such as one cast from an int.
    return {};
}

QString DeviceImportLine::detailText() const
{
    switch (action) {
    case DeviceImportAction::Create:
        return QStringLiteral("Port %1").arg(port);
    case DeviceImportAction::ChangePort:
        // The chained arg calls fill %1, %2 and %3 in turn: with oldPort 40000, earlierRow 3 and
        // port 40001 the text is "40000 (row 3) → 40001".
        return QStringLiteral("%1%2 → %3").arg(oldPort).arg(fromRowText(earlierRow)).arg(port);
    case DeviceImportAction::Ignore:
        return QStringLiteral("Port already %1%2").arg(port).arg(fromRowText(earlierRow));
    case DeviceImportAction::Invalid:
        return reason;
    }
    return {};
}

int DeviceImportPlan::count(DeviceImportAction action) const
{
    return static_cast<int>(
        std::count_if(lines.cbegin(), lines.cend(), [action](const DeviceImportLine &line) { return line.action == action; }));
}

DeviceImportCounts DeviceImportPlan::expectedCounts() const
{
    // Empty rows count as ignored, and failed stays 0 because a plan sends nothing. E.g. rowCount
    // 10 with 8 lines, 1 ignore and 1 invalid gives 1 + 1 + 2 = 4 ignored.
    return DeviceImportCounts{count(DeviceImportAction::Create), count(DeviceImportAction::ChangePort),
                              count(DeviceImportAction::Ignore) + count(DeviceImportAction::Invalid) + emptyRows(),
                              0};
}

DeviceImportDecisions::DeviceImportDecisions(const QList<KepwareDevice> &knownDevices)
{
    m_known.reserve(knownDevices.size());
    // Every device the service knows starts with fromRow 0; if an id repeats in the list, the
    // later entry wins, because QHash::insert replaces the earlier one.
    for (const KepwareDevice &device : knownDevices)
        m_known.insert(device.deviceId, KnownPort{device.port, 0});
}

DeviceImportLine DeviceImportDecisions::decide(int rowNumber, const QString &deviceId, int port) const
{
    DeviceImportLine line;
    line.rowNumber = rowNumber;
    line.deviceId = deviceId;
    line.action = DeviceImportAction::Create;
    line.port = port;
    const auto known = m_known.constFind(deviceId);
    // An unknown id stays a create, with no old port and no earlier row.
    if (known == m_known.cend())
        return line;
    // The earlier row is copied for both an ignore and a change, so the line can name the row that
    // set the port it matched or replaced.
    line.earlierRow = known->fromRow;
    if (known->port == port) {
        line.action = DeviceImportAction::Ignore;
    } else {
        line.action = DeviceImportAction::ChangePort;
        line.oldPort = known->port;
    }
    return line;
}

void DeviceImportDecisions::done(const DeviceImportLine &line)
{
    // Only creates and changes change what later rows see; ignored and invalid lines leave the map
    // as it is. The port is stored with this row's number, so a later row with the same id and
    // port becomes an ignore that names this row.
    if (line.action == DeviceImportAction::Create || line.action == DeviceImportAction::ChangePort)
        m_known.insert(line.deviceId, KnownPort{line.port, line.rowNumber});
}

DeviceImportPlan planDeviceImport(DeviceSheet sheet, const QList<KepwareDevice> &knownDevices)
{
    DeviceImportDecisions decisions(knownDevices);
    DeviceImportPlan plan;
    plan.rowCount = sheet.rowCount;
    plan.lines.reserve(sheet.deviceRows.size());
    for (SpreadsheetRow &held : sheet.deviceRows) {
        // std::exchange moves each row out and leaves an empty one in the sheet, which was taken
        // by value, so the sheet's rows are let go one by one while the plan grows.
        const SpreadsheetRow row = std::exchange(held, SpreadsheetRow{});
        const DeviceSheetRowReading reading = readDeviceSheetRowWithReason(row, sheet.columns);
        // A rejected row becomes a line with the default Invalid action and port 0. It never
        // reaches decide, so its id does not become known to later rows.
        if (const auto *rejected = std::get_if<DeviceSheetRowRejection>(&reading)) {
            DeviceImportLine line;
            line.rowNumber = row.number;
            line.deviceId = rejected->deviceId;
            line.reason = rejected->reason;
            plan.lines.append(std::move(line));
            continue;
        }
        const auto &entry = std::get<DeviceSheetEntry>(reading);
        DeviceImportLine line = decisions.decide(row.number, entry.deviceId, entry.port);
        // done is called straight away: the plan assumes the core service carries out every create
        // and change it asks for.
        decisions.done(line);
        plan.lines.append(std::move(line));
    }
    return plan;
}

DeviceImportPlan replanDeviceImport(const DeviceImportPlan &plan, const QList<KepwareDevice> &knownDevices)
{
    DeviceImportDecisions decisions(knownDevices);
    DeviceImportPlan again;
    again.rowCount = plan.rowCount;
    again.lines.reserve(plan.lines.size());
    for (const DeviceImportLine &line : plan.lines) {
        // Invalid lines have no port to decide on and are copied as they were; every other line is
        // decided again from its stored row number, id and port.
        if (line.action == DeviceImportAction::Invalid) {
            again.lines.append(line);
            continue;
        }
        DeviceImportLine decided = decisions.decide(line.rowNumber, line.deviceId, line.port);
        decisions.done(decided);
        again.lines.append(std::move(decided));
    }
    return again;
}

QStringList changedImportLines(const DeviceImportPlan &before, const DeviceImportPlan &after)
{
    QStringList changed;
    // Only positions present in both plans are compared; any extra lines in the longer plan are
    // not reported.
    const qsizetype rows = std::min(before.lines.size(), after.lines.size());
    for (qsizetype i = 0; i < rows; ++i) {
        const DeviceImportLine &was = before.lines[i];
        const DeviceImportLine &now = after.lines[i];
        // Lines are compared field by field, so a change in the earlier row or the old port is
        // reported even when the action is the same.
        if (was == now)
            continue;
        // The row number and id come from the new line, then come the new and old texts. E.g. "row
        // 4 T000.02: create Port 40002, was change port 40001 → 40002".
        changed.append(QStringLiteral("row %1 %2: %3, was %4").arg(now.rowNumber).arg(now.deviceId, lineText(now),
                                                                                        lineText(was)));
    }
    return changed;
}
