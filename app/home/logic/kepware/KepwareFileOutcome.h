#pragma once

#include <QString>

// How a Kepware file operation ended, for the operator: a green, orange or red
// notice with its text, and whether the device list changed and is read again.
struct KepwareFileOutcome
{
    enum class Kind { Success, Warning, Failure };

    Kind kind = Kind::Success;
    QString text;
    bool devicesChanged = false;

    static KepwareFileOutcome success(QString text) { return {Kind::Success, std::move(text)}; }
    static KepwareFileOutcome warning(QString text) { return {Kind::Warning, std::move(text)}; }
    static KepwareFileOutcome failure(QString text) { return {Kind::Failure, std::move(text)}; }

    bool operator==(const KepwareFileOutcome &) const = default;
};
