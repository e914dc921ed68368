/*
 * Parses a public.toml text with toml++ and extracts the tamso_core table's three address strings
 * and masked MQTT port. It yields nothing on a parse failure, a missing key, a wrong type or an
 * out-of-range port. holds compares an entry against one address used for all three fields.
 */
#include "home/data/bus_cli/CoreExternalEntry.h"

#include <toml++/toml.h>

#include <string_view>

bool CoreExternalEntry::holds(const QString &address, int port) const
{
    // All three fields must equal the one given address, so an entry whose fields differ never
    // holds any address.
    return serverName == address && otaUrl == address && appUrl == address && mqttMaskPort == port;
}

std::optional<CoreExternalEntry> readCoreExternalEntryText(QByteArrayView content)
{
    toml::table document;
    try {
        document = toml::parse(std::string_view(content.data(), static_cast<size_t>(content.size())));
    } catch (const toml::parse_error &) {
        return std::nullopt;
    }
    const toml::table *core = document["tamso_core"].as_table();
    if (!core)
        return std::nullopt;
    const auto text = [core](const char *key) -> std::optional<QString> {
        const toml::node *node = core->get(key);
        if (!node || !node->is_string())
            return std::nullopt;
        return QString::fromStdString(node->as_string()->get());
    };
    const std::optional<QString> serverName = text("server_name");
    const std::optional<QString> otaUrl = text("ota_url");
    const std::optional<QString> appUrl = text("app_url");
    const toml::node *maskPort = core->get("mqtt_mask_port");
    if (!serverName || !otaUrl || !appUrl || !maskPort || !maskPort->is_integer())
        return std::nullopt;
    const std::int64_t port = maskPort->as_integer()->get();
    // The port must lie in 1 to 65535 before it is narrowed to int; 0 or 70000 yields nothing.
    if (port < 1 || port > 65535)
        return std::nullopt;
    return CoreExternalEntry{*serverName, *otaUrl, *appUrl, static_cast<int>(port)};
}
