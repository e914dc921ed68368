#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace platform {
struct PlatformServices;
}

// Whether a local port is free, and who holds it when it is not and the
// system tells.
struct LocalPortCheck
{
    bool free = false;
    std::optional<QString> holder;
};

// Who holds a port that a service needs, for the operator who is told the
// port is occupied: "{program} (PID {pid})", or nothing when the system does
// not tell (no rights to look, the holder gone meanwhile).
std::optional<QString> portHolderText(const platform::PlatformServices *platform, int port);

// Where a "port_occupied" result carries the holder's text.
inline const QString kPortHolderKey = QStringLiteral("portHolder");

// `text` with the holder's text of `result` on a line beneath, when it has one.
QString withPortHolder(const QString &text, const QVariantMap &result);
