/*
 * Parses the text of public.toml with toml++ into a PublicTomlReading, without touching files or
 * throwing. readPublicTomlText first turns a syntax error into a positioned text and stops there.
 * Otherwise it looks up the three sections, checks five ports through portValue, and checks the
 * core's app_url through valueAsText and hostOfAppUrl. Every missing or wrong field name is
 * collected in check order, while the config is filled with whatever was valid. hostOfAppUrl is
 * also callable on its own to take the host out of an address.
 */
#include "home/data/bus_cli/PublicTomlText.h"

#include <toml++/toml.h>

#include <QUrl>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

// A port is valid when it is a number whose whole part lies in 1..65535. Any
// other value (text, boolean, NaN, infinities, huge numbers) is wrong.
std::optional<int> portValue(const toml::node *node)
{
    if (!node)
        return std::nullopt;
    // Integers are range-checked in 64 bits before narrowing, so 70000 or -1 are refused rather
    // than wrapped.
    if (const auto *integer = node->as_integer()) {
        const std::int64_t value = integer->get();
        if (value < 1 || value > 65535)
            return std::nullopt;
        return static_cast<int>(value);
    }
    if (const auto *floating = node->as_floating_point()) {
        // Fractions are cut toward zero: 8080.9 gives 8080, and 0.5 gives 0 and is refused.
        const double whole = std::trunc(floating->get());
        // NaN fails both comparisons.
        if (!(whole >= 1.0 && whole <= 65535.0))
            return std::nullopt;
        return static_cast<int>(whole);
    }
    return std::nullopt;
}

// Any value taken as text: a string as it is, everything else in its TOML form.
QString valueAsText(const toml::node *node)
{
    if (!node)
        return {};
    if (const auto *text = node->as_string())
        return QString::fromStdString(text->get());
    std::ostringstream out;
    // visit hands over the concrete node type, and streaming it writes its TOML form; an integer
    // 8080 becomes "8080", so a non-string app_url is still tried as a host.
    node->visit([&out](const auto &value) { out << value; });
    return QString::fromStdString(out.str());
}

QString parseFailureText(const toml::parse_error &error)
{
    // Only the start of the error's source region is reported.
    const auto &begin = error.source().begin;
    return QStringLiteral("%1 at line %2, column %3")
        .arg(QString::fromUtf8(error.description().data(), static_cast<qsizetype>(error.description().size())),
             QString::number(begin.line), QString::number(begin.column));
}

} // namespace

PublicTomlReading readPublicTomlText(QByteArrayView content, const QString &sourceName)
{
    PublicTomlReading reading;
    toml::table document;
    try {
        document = toml::parse(std::string_view(content.data(), static_cast<size_t>(content.size())),
                               sourceName.toStdString());
    } catch (const toml::parse_error &error) {
        // A syntax failure returns at once with empty wrongFields and a default config; no field
        // is checked.
        reading.syntaxFailure = parseFailureText(error);
        return reading;
    }

    QStringList fields;
    // A missing key and a key that is not a table both give a null table, so both are reported by
    // the section name alone.
    const toml::table *postgres = document["postgres"].as_table();
    const toml::table *mosquitto = document["mosquitto"].as_table();
    const toml::table *core = document["tamso_core"].as_table();
    if (!postgres)
        fields << QStringLiteral("postgres");
    if (!mosquitto)
        fields << QStringLiteral("mosquitto");
    if (!core)
        fields << QStringLiteral("tamso_core");

    // With a missing section the key lookups give null, so its keys are listed as wrong too: no
    // [postgres] yields both "postgres" and "postgres.dbport".
    const auto keyOf = [](const toml::table *table, const char *key) -> const toml::node * {
        return table ? table->get(key) : nullptr;
    };

    PublicTomlServiceConfig &config = reading.config;
    const struct
    {
        const toml::node *node;
        const char *name;
        int *target;
    } ports[] = {
        {keyOf(postgres, "dbport"), "postgres.dbport", &config.postgresPort},
        {keyOf(mosquitto, "port"), "mosquitto.port", &config.mosquittoPort},
        {keyOf(core, "port"), "tamso_core.port", &config.corePort},
        {keyOf(core, "mqtt_port"), "tamso_core.mqtt_port", &config.mqttPort},
        {keyOf(core, "mqtt_mask_port"), "tamso_core.mqtt_mask_port", &config.mqttMaskPort},
    };
    // Each valid port is written into config through its target pointer; a wrong one leaves that
    // field at 0 and adds its dotted name.
    for (const auto &port : ports) {
        if (const auto value = portValue(port.node))
            *port.target = *value;
        else
            fields << QString::fromLatin1(port.name);
    }

    // An absent or whitespace-only app_url never reaches the URL parser and is reported as wrong.
    const QString appUrl = valueAsText(keyOf(core, "app_url")).trimmed();
    const std::optional<QString> host = appUrl.isEmpty() ? std::nullopt : hostOfAppUrl(appUrl);
    if (host)
        config.dnsHost = *host;
    else
        fields << QStringLiteral("tamso_core.app_url");

    // config holds the valid values even when fields are wrong, so callers must check both failure
    // members before using it.
    reading.wrongFields = fields;
    return reading;
}

std::optional<QString> hostOfAppUrl(const QString &appUrl)
{
    QString text = appUrl.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("https://"));
    // Only the host is wanted: the path, query and fragment are cut off before
    // parsing, so characters there that a strict parser refuses (a space, "{",
    // "|", a bad "%" escape) cannot make the whole address unusable.
    const qsizetype authorityStart = text.indexOf(QStringLiteral("://")) + 3;
    qsizetype authorityEnd = text.size();
    for (const QChar delimiter : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = text.indexOf(delimiter, authorityStart);
        if (at >= 0)
            authorityEnd = std::min(authorityEnd, at);
    }
    const QUrl url(text.left(authorityEnd), QUrl::StrictMode);
    // Strict mode still refuses bad characters in what remains, such as a space inside the host.
    if (!url.isValid())
        return std::nullopt;
    const QString host = url.host();
    if (host.isEmpty())
        return std::nullopt;
    return host;
}

