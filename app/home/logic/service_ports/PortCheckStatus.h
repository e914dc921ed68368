#pragma once

#include <QString>

#include <optional>

// What a port field's last check found: whether the port can be used (none:
// no verdict), the message to show, and whether a check is under way.
struct PortCheckStatus
{
    std::optional<bool> verdict;
    std::optional<QString> message;
    bool checking = false;
    // The port was found held by another program, which may end at any time:
    // the port is worth checking again without an edit.
    bool inUse = false;

    // The field's status line: "Checking..." while a check runs, otherwise the
    // message, otherwise nothing.
    QString lineText() const;
    // The status line's colour as a style tone: "failure" (red) for a false
    // verdict, "success" (green) for a true one, "warning" (orange) without a
    // verdict, "neutral" while checking.
    QString lineTone() const;

    friend bool operator==(const PortCheckStatus &, const PortCheckStatus &) = default;
};
