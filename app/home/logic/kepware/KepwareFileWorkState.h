#pragma once

#include <QString>

#include <variant>

// States of KepwareFileFlows: whether a Kepware file operation is working
// through a step the operator waits for. Compared by what they carry.

struct KepwareFilesIdle
{
    bool operator==(const KepwareFilesIdle &) const = default;
    QString toString() const { return QStringLiteral("KepwareFilesIdle()"); }
};

struct KepwareFilesWorking
{
    QString title;             // what is being done, e.g. "Syncing ports..."
    bool importingRows = false; // a spreadsheet import is sending its rows
    bool operator==(const KepwareFilesWorking &) const = default;
    QString toString() const
    {
        return QStringLiteral("KepwareFilesWorking(title: %1, importingRows: %2)")
            .arg(title, importingRows ? QStringLiteral("true") : QStringLiteral("false"));
    }
};

using KepwareFileWorkState = std::variant<KepwareFilesIdle, KepwareFilesWorking>;
