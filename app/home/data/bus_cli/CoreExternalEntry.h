#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// The external address and data port the core service's configuration holds
// now: the four values of public.toml's tamso_core table that the address
// write (`applyTamsoCoreDnsAndMaskPort`) sets.
struct CoreExternalEntry
{
    QString serverName;
    QString otaUrl;
    QString appUrl;
    int mqttMaskPort = 0;

    // The core service holds `address` as all three addresses and `port` as
    // its masked MQTT port, exactly as the address write leaves them.
    bool holds(const QString &address, int port) const;

    friend bool operator==(const CoreExternalEntry &, const CoreExternalEntry &) = default;
};

// The entry of a public.toml text; nothing when the text is not TOML or its
// tamso_core table lacks one of the four values. Pure, like readPublicTomlText.
std::optional<CoreExternalEntry> readCoreExternalEntryText(QByteArrayView content);
