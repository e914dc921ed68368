/*
 * Converts a panel's state report to and from the JSON payload it keeps retained. Encoding writes
 * the keys in a fixed order, turns empty text and invalid times into null, and leaves out services
 * with neither status nor port. Parsing gives nothing for an empty, oversized, malformed or
 * non-object payload, or for one whose "state" is not "online" or "offline". Every other field is
 * read on its own, so a bad field becomes empty without losing the report. serviceNames() gives
 * the keys for both directions, matched by index to the services array.
 */
#include "home/data/fleet/FleetPanelReport.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// The text limit applies to host and site. The status limit applies to state, the three versions
// and each service status.
constexpr qsizetype kTextLimit = 255;
constexpr qsizetype kStatusLimit = 32;
const QString kOnline = QStringLiteral("online");
const QString kOffline = QStringLiteral("offline");

// Parsing reads null back as empty, so an empty field survives a round trip.
Json textOrNull(const QString &text)
{
    return text.isEmpty() ? Json(nullptr) : Json(text.toStdString());
}

Json timeOrNull(const QDateTime &time)
{
    // The time is converted to UTC first, so the ISO string ends in "Z" whatever zone the caller
    // used.
    return time.isValid() ? Json(time.toUTC().toString(Qt::ISODate).toStdString()) : Json(nullptr);
}

// A string field no longer than `limit` and free of control characters;
// empty otherwise.
QString readText(const Json &object, const char *key, qsizetype limit)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return {};
    const QString text = QString::fromStdString(found->get_ref<const std::string &>());
    // size() counts UTF-16 units, so a character outside the BMP uses two of the limit.
    if (text.size() > limit)
        return {};
    for (QChar c : text) {
        // A single control character, such as a newline or a tab, empties the whole field.
        if (c.category() == QChar::Other_Control)
            return {};
    }
    return text;
}

QDateTime readTime(const Json &object, const char *key)
{
    // A timestamp longer than 40 units, or one that does not parse, counts as not reported, like
    // an absent key.
    const QString text = readText(object, key, 40);
    if (text.isEmpty())
        return {};
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    // Normalised to UTC so that equal instants compare equal after parsing.
    return time.isValid() ? time.toUTC() : QDateTime();
}

std::optional<int> readPort(const Json &service)
{
    const auto found = service.find("port");
    // A float such as 5550.0, or a string "5550", counts as no port.
    if (found == service.end() || !found->is_number_integer())
        return std::nullopt;
    const auto port = found->get<long long>();
    // Both 0 and negative values are rejected; 1 through 65535 pass.
    if (port < 1 || port > 65535)
        return std::nullopt;
    return static_cast<int>(port);
}

} // namespace

const std::array<QString, FleetPanelReport::kServiceCount> &FleetPanelReport::serviceNames()
{
    // Built once, on the first call; index i here names services[i].
    static const std::array<QString, kServiceCount> names{QStringLiteral("postgres"), QStringLiteral("mosquitto"),
                                                          QStringLiteral("tamso-core")};
    return names;
}

QByteArray encodeFleetPanelReport(const FleetPanelReport &report)
{
    Json json;
    json["host"] = report.host.toStdString();
    json["site"] = report.site.toStdString();
    json["state"] = (report.online ? kOnline : kOffline).toStdString();
    json["programVersion"] = textOrNull(report.programVersion);
    json["toolVersion"] = textOrNull(report.toolVersion);
    json["coreVersion"] = textOrNull(report.coreVersion);
    Json services = Json::object();
    for (int i = 0; i < FleetPanelReport::kServiceCount; ++i) {
        const FleetServiceReport &service = report.services.at(i);
        // A skipped service is read back as a default FleetServiceReport, so the round trip still
        // compares equal.
        if (service.status.isEmpty() && !service.port)
            continue;
        Json entry;
        entry["status"] = textOrNull(service.status);
        entry["port"] = service.port ? Json(*service.port) : Json(nullptr);
        services[FleetPanelReport::serviceNames().at(i).toStdString()] = entry;
    }
    json["services"] = services;
    json["changedAt"] = timeOrNull(report.changedAt);
    json["reportedAt"] = timeOrNull(report.reportedAt);
    // dump() with no indent gives compact JSON.
    return QByteArray::fromStdString(json.dump());
}

std::optional<FleetPanelReport> parseFleetPanelReport(const QByteArray &payload)
{
    // The size is checked before parsing, so an oversized payload is never read.
    if (payload.isEmpty() || payload.size() > kFleetPayloadLimit)
        return std::nullopt;
    // With exceptions off, malformed input yields a discarded value, and is_object() rejects it.
    const Json json = Json::parse(payload.cbegin(), payload.cend(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    const QString state = readText(json, "state", kStatusLimit);
    if (state != kOnline && state != kOffline)
        return std::nullopt;

    FleetPanelReport report;
    report.online = state == kOnline;
    report.host = readText(json, "host", kTextLimit);
    report.site = readText(json, "site", kTextLimit);
    report.programVersion = readText(json, "programVersion", kStatusLimit);
    report.toolVersion = readText(json, "toolVersion", kStatusLimit);
    report.coreVersion = readText(json, "coreVersion", kStatusLimit);
    const auto services = json.find("services");
    // A missing or non-object "services" leaves all three entries at their defaults.
    if (services != json.end() && services->is_object()) {
        for (int i = 0; i < FleetPanelReport::kServiceCount; ++i) {
            const auto service = services->find(FleetPanelReport::serviceNames().at(i).toStdString());
            // Only the three known names are looked up; other keys are ignored.
            if (service == services->end() || !service->is_object())
                continue;
            report.services.at(i) = FleetServiceReport{readText(*service, "status", kStatusLimit), readPort(*service)};
        }
    }
    report.changedAt = readTime(json, "changedAt");
    report.reportedAt = readTime(json, "reportedAt");
    return report;
}
