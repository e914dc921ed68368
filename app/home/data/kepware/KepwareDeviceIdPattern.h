#pragma once

#include <QRegularExpression>
#include <QString>

#include <optional>

// Device ids the Kepware devices screen groups: one to eight characters other
// than ".", a ".", and exactly two digits 0-9, e.g. "T000.07". The first part
// names the group, the digits give the position within it.
struct KepwareDeviceIdParts
{
    QString group;
    int position = 0; // 0 to 99 as written; only 1 to 20 are device positions

    bool hasDevicePosition() const;
};

constexpr int firstKepwareDevicePosition = 1;
constexpr int lastKepwareDevicePosition = 20;

// The pattern, matching the whole id.
const QRegularExpression &kepwareDeviceIdPattern();

// The parts of `deviceId`, or nothing when it does not match the pattern.
std::optional<KepwareDeviceIdParts> matchKepwareDeviceId(const QString &deviceId);

// Why a device id is not one the spreadsheet import creates and the project
// export writes.
enum class KepwareDeviceIdFault {
    NotGroupDotDigits, // not the pattern above
    PositionOutside,   // the pattern, with a position outside 1 to 20
};

// The one device id rule of the import and the export: the pattern, with a
// position from 1 to 20. Nothing when `deviceId` passes.
std::optional<KepwareDeviceIdFault> kepwareDeviceIdFault(const QString &deviceId);
