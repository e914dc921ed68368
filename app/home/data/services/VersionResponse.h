#pragma once

#include <QString>

// The versions the installation flow aims for. No value equality, no JSON form.
struct VersionResponse
{
    QString tamsoCliVersion;
    QString tamsoCoreVersion;

    // "VersionResponse{tamsoCliVersion: {cli}, tamsoCoreVersion: {core}}".
    QString toString() const;
};
