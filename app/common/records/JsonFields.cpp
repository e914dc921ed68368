/*
 * Implements the record field readers and writers. Each reader first looks the key up with
 * present() and returns the fallback or empty when the key is missing or null. It then checks the
 * JSON type and throws JsonFormatError naming the key on a mismatch. The writers turn empty
 * optionals into JSON null, and the text helpers show them as "null".
 */
#include "common/records/JsonFields.h"

#include "common/records/JsonFormatError.h"

#include <cmath>
#include <limits>

namespace JsonFields {

const Json *present(const Json &object, const char *key)
{
    // On a value that is not an object, nlohmann's find returns end(), so the result is nullptr
    // rather than a throw.
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

namespace {

// The message gives the expected kind and the found JSON type name, never the value itself.
[[noreturn]] void wrongType(const char *key, const char *expected, const Json &value)
{
    throw JsonFormatError(QString::fromUtf8(key),
                          QStringLiteral("expected %1, found %2").arg(QLatin1String(expected), value.type_name()));
}

int checkedInt(const char *key, double value)
{
    // The negated form also rejects NaN, because every comparison with NaN is false. For example,
    // 3e9 is above the int maximum and throws.
    if (!(value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()))
        throw JsonFormatError(QString::fromUtf8(key), QStringLiteral("number out of range"));
    return static_cast<int>(value);
}

} // namespace

void requireObject(const Json &json, const char *recordName)
{
    if (!json.is_object())
        throw JsonFormatError(
            QString(),
            QStringLiteral("%1 expects a JSON object, found %2").arg(QLatin1String(recordName), json.type_name()));
}

QString readText(const Json &object, const char *key, const QString &fallback)
{
    return readOptionalText(object, key).value_or(fallback);
}

std::optional<QString> readOptionalText(const Json &object, const char *key)
{
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongType(key, "a text", *value);
    return QString::fromStdString(value->get_ref<const std::string &>());
}

bool readBool(const Json &object, const char *key, bool fallback)
{
    const Json *value = present(object, key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        wrongType(key, "a truth value", *value);
    return value->get<bool>();
}

JsonNumber readNumber(const Json &object, const char *key, JsonNumber fallback)
{
    const Json *value = present(object, key);
    if (!value)
        return fallback;
    return JsonNumber::fromJson(*value, QString::fromUtf8(key));
}

std::optional<int> readTruncatedInt(const Json &object, const char *key)
{
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        wrongType(key, "a number", *value);
    // Truncation happens before the range check: 80.9 gives 80 and -1.5 gives -1.
    return checkedInt(key, std::trunc(value->get<double>()));
}

std::optional<int> readOptionalInteger(const Json &object, const char *key)
{
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number_integer())
        wrongType(key, "an integer", *value);
    // Parsed positive integers are held unsigned, so they are read as uint64 rather than int64,
    // which would wrap values above the int64 range. Either way, checkedInt then rejects anything
    // outside int.
    if (value->is_number_unsigned())
        return checkedInt(key, static_cast<double>(value->get<std::uint64_t>()));
    return checkedInt(key, static_cast<double>(value->get<std::int64_t>()));
}

int readInteger(const Json &object, const char *key, int fallback)
{
    return readOptionalInteger(object, key).value_or(fallback);
}

Json toJson(const QString &text)
{
    // toStdString gives UTF-8, which matches the fromStdString in readOptionalText.
    return text.toStdString();
}

Json toJson(const std::optional<QString> &text)
{
    // An empty optional becomes a default Json, which is null, so it reads back as empty.
    return text ? toJson(*text) : Json();
}

Json toJson(const std::optional<int> &number)
{
    return number ? Json(*number) : Json();
}

QString toText(const std::optional<QString> &text)
{
    return text.value_or(QStringLiteral("null"));
}

QString toText(const std::optional<int> &number)
{
    return number ? QString::number(*number) : QStringLiteral("null");
}

QString toText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace JsonFields
