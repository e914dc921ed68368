#pragma once

#include <QString>
#include <QStringList>

// How a Kepware file operation ended, for the operator: a green, orange or red
// notice with its text, and whether the device list changed and is read again.
struct KepwareFileOutcome
{
    enum class Kind { Success, Warning, Failure };

    Kind kind = Kind::Success;
    QString text;
    bool devicesChanged = false;
    // Lines the operation log gets after the text, e.g. every device an
    // export left out, which the notice names only a few of.
    QStringList logDetails = {};
    // The notice waits for the operator instead of fading.
    bool staysUntilDismissed = false;

    static KepwareFileOutcome success(QString text) { return {Kind::Success, std::move(text)}; }
    static KepwareFileOutcome warning(QString text) { return {Kind::Warning, std::move(text)}; }
    static KepwareFileOutcome failure(QString text) { return {Kind::Failure, std::move(text)}; }

    bool operator==(const KepwareFileOutcome &) const = default;
};
